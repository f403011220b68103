// Whether a run may start in its directory as the account it is started as.
#pragma once

#include <cstddef>
#include <string_view>
#include <sys/types.h>

namespace nordfalk {

/// The exit status of a run refused before it began because it was started as root in a
/// directory that another account owns or can write in.
inline constexpr int statusRefusedAsRoot = 77;

/// The directory a run is started in, as the system describes it.
struct RunDirectory {
    std::string_view path;      // for the message
    uid_t owner = 0;            // its owning account
    std::string_view ownerName; // that account's name, empty when it has none
    mode_t mode = 0;            // its permission bits
};

/// Why a run must not start, as one line for standard error; empty when it may.
struct RunRefusal {
    char bytes[512];
    std::size_t size;
};

/// A run as root in a directory that another account owns or can write in would follow
/// whatever nordfalk.imp or a piece file there names (a link to any file of the system)
/// and leave files of root's that stop every later run of the account: refused, with the
/// command to use instead. Root in a directory it owns and alone can write may run.
RunRefusal judgeRunDirectory(uid_t effectiveUser, const RunDirectory& directory);

/// The current directory, judged for this process. Refused when it cannot be examined.
RunRefusal judgeCurrentDirectory();

} // namespace nordfalk
