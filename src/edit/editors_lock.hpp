#pragma once

#include "edit/edit_target.hpp"

namespace nordfalk {

/// The lock file that keeps editors of one directory off each other: created if missing,
/// never removed and never renamed, so that every editor locks the same file. A run never
/// takes it, so a save never makes a run fail.
inline constexpr const char* editorsLockName = ".nordfalk-edit.lock";

/// The editors' lock, held while it lives.
struct EditorsLock {
    int fd = -1;

    EditorsLock() = default;
    EditorsLock(const EditorsLock&) = delete;
    EditorsLock& operator=(const EditorsLock&) = delete;
    ~EditorsLock();
};

/// Waits for the editors' lock of the target's directory and takes it. A lock file made
/// here is given the directory's owner and group, so that the mailbox account can lock it
/// too.
void takeEditorsLock(EditorsLock& lock, const EditTarget& target);

} // namespace nordfalk
