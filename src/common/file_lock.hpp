// The lock a run takes on each file it uses, without waiting.
#pragma once

#include <sys/types.h>

namespace nordfalk {

/// Takes `operation` (LOCK_EX or LOCK_SH) on the open file `fd` of mode `mode`, without
/// waiting; returns 0, or the errno of a refusal (EWOULDBLOCK: another program holds it).
/// Only a regular file is locked: a lock on a device such as /dev/null or /dev/full, or on
/// a pipe, would be one for every program of the system that uses it, and there is nothing
/// of the mailbox's in it to keep apart.
int lockWithoutWaiting(int fd, mode_t mode, int operation);

} // namespace nordfalk
