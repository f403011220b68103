/*
 * Turns a flock attempt, repeated when a signal interrupts it, into a returned errno value.
 */
#include "common/file_lock.hpp"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>

namespace nordfalk {

int lockWithoutWaiting(int fd, mode_t mode, int operation) {
    if (!S_ISREG(mode)) {
        return 0;
    }
    int locked;
    do {
        locked = ::flock(fd, operation | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    // errno may be stale after a success, hence the explicit 0.
    return locked == 0 ? 0 : errno;
}

} // namespace nordfalk
