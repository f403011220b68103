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

/// Whether the run may follow a link at `name` in its directory: a link of root's, or any
/// link for a run that is not root. A root run follows no link that another account made
/// (the kernel's protected_symlinks covers only shared sticky directories and may be off):
/// it would write wherever the account wants.
bool mayFollowLink(uid_t effectiveUser, uid_t linkOwner);

/// Whether the run may open `name` through a link: nordfalk.cfg, nordfalk.imp and the piece
/// files nf_*, every place that a run reads or writes where it stands.
bool isPlaceOfTheRun(std::string_view name);

/// The current directory, judged for this process, and for root every link in it at a
/// place of the run. Refused when it cannot be examined.
RunRefusal judgeCurrentDirectory();

} // namespace nordfalk
