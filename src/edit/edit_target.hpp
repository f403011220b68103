#pragma once

#include "driver/run_schedule.hpp"

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace nordfalk {

/// The schedule's name in a mailbox directory, as a run opens it (a literal, so ended by NUL).
inline constexpr const char* scheduleName = scheduleFileName.data();

/// The mailbox directory a schedule is edited in, and the schedule as the edit found it.
struct EditTarget {
    std::string directory;    // as the caller named it
    std::string schedulePath; // DIR/nordfalk.cfg, for messages
    int directoryFd = -1;
    struct stat directoryStatus {};
    bool scheduleExists = false;
    struct stat scheduleStatus {}; // of the name itself, not of what a link points to
    std::string scheduleBytes;     // every byte of it when the edit began
    uid_t saveOwner = 0;           // what a saved schedule is given
    gid_t saveGroup = 0;
    mode_t saveMode = 0;

    EditTarget() = default;
    EditTarget(const EditTarget&) = delete;
    EditTarget& operator=(const EditTarget&) = delete;
    ~EditTarget();
};

/// Every byte of `fd` up to its end; a read error refuses the edit, naming `name`. `fd` stays
/// open.
std::string readToEnd(int fd, const std::string& name);

/// readToEnd on a descriptor handed over: it is closed whatever happens.
std::string readAndClose(int fd, const std::string& name);

/// Opens `directory` for reading its schedule only (--list): refused when it is no
/// directory, or the schedule is no regular file or cannot be read.
void openForReading(EditTarget& target, const std::string& directory);

/// Opens `directory` for changing its schedule: refused, before any editor starts, when it
/// is no mailbox directory, the caller may not write there, the schedule is a link or no
/// regular file, or the caller could not give a saved schedule the owner it must have (that
/// of the schedule it replaces; of the directory for a new one).
void openForChanging(EditTarget& target, const std::string& directory);

/// Whether the schedule is no longer what the edit began with: another file, other bytes,
/// made or removed meanwhile.
bool scheduleChanged(const EditTarget& target);

/// An account's name, or its number when the account list has none.
std::string accountText(uid_t account);

} // namespace nordfalk
