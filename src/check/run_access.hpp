#pragma once

#include "check/diagnostics.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace nordfalk {

/// Looks at a mailbox directory as the run will meet it and warns of what would make a run
/// there fail: the account that runs in it (the directory's owner, when the checker runs as
/// root; else the caller) could not read nordfalk.cfg, could not create nordfalk.imp or the
/// run's files in the directory, could not write nordfalk.imp or an existing piece file;
/// another account owns one of them; or a lock that keeps runs off (the run's lock on the
/// directory) is held right now. Each warning names the mend as a run's failure line would.
/// Only for a schedule named nordfalk.cfg: any other file is no run's. Looks only, and
/// never takes a lock, which would make a run at that moment fail.
void lintRunAccess(const std::string& schedulePath, Diagnostics& diagnostics);

/// The process that holds a FLOCK lock on the file with this device and inode, found in
/// the system's table of locks (the text of /proc/locks); 0 when none holds one.
std::int64_t flockHolder(std::string_view locksTable, unsigned major, unsigned minor,
                         std::uint64_t inode);

} // namespace nordfalk
