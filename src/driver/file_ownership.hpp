// Who owns a refused file or its directory, and who the run is, for the failure line.
#pragma once

#include "common/fail_places.hpp"

#include <string>
#include <sys/types.h>

namespace nordfalk {

/// An account as a failure line names it: its name, or its number when it has none.
struct AccountName {
    char text[64];
};

/// The name of account `user`, or its number when the account list has no name for it.
AccountName accountName(uid_t user);

/// What stands at the name a refused step worked on, against the account of the run, as
/// looked up after the failure: the name itself (never what a link points to), or its
/// directory when nothing is there or the name itself allows the step. Held without the
/// store for texts, like the line it goes into.
struct FileOwnership {
    bool known = false;       // the name or its directory could be looked at
    bool ofDirectory = false; // these are the directory's, not the name's
    bool isLink = false;      // the name is a symbolic link, to `linkTarget`
    bool sameAccount = false; // the run's account owns it
    mode_t ownerLacks = 0;    // the owner's permission bits (S_IRUSR, S_IWUSR, S_IXUSR) that
                              // the step needs and the mode does not give
    AccountName owner{};
    AccountName run{};
    char directory[4096]{};  // the directory's path, for ofDirectory
    char linkTarget[4096]{}; // for isLink, as the link holds it
};

/// Looks up `fileName` in `directory` (empty: the current directory) with lstat, for a step
/// that needs `access` to it, and the account of this run: the name, or its directory when
/// nothing is there, or when the name belongs to the run's account and gives its owner the
/// access the step needs.
FileOwnership lookUpOwnership(const char* fileName, const std::string& directory,
                              FileAccess access);

} // namespace nordfalk
