#include "edit/editors_lock.hpp"

#include "edit/edit_refusal.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace nordfalk {

namespace {

constexpr mode_t lockFileMode = 0644;

} // namespace

EditorsLock::~EditorsLock() {
    if (fd >= 0) {
        ::close(fd); // releases the lock
    }
}

void takeEditorsLock(EditorsLock& lock, const EditTarget& target) {
    const std::string path = target.directory + "/" + editorsLockName;
    lock.fd = ::openat(target.directoryFd, editorsLockName,
                       O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, lockFileMode);
    if (lock.fd >= 0) {
        // Given to the directory's owner where root can; a lock file root keeps works as
        // well, since every account can open it to read and lock it.
        if (::geteuid() == 0 &&
            ::fchown(lock.fd, target.directoryStatus.st_uid, target.directoryStatus.st_gid) != 0) {
            errno = 0;
        }
    } else if (errno == EEXIST) {
        lock.fd = ::openat(target.directoryFd, editorsLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (lock.fd < 0) {
        refuseEdit("cannot open the editors' lock " + path, errno);
    }
    struct stat status {};
    if (::fstat(lock.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        refuseEdit("the editors' lock " + path + " is no regular file: remove it");
    }
    while (::flock(lock.fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            refuseEdit("cannot take the editors' lock " + path, errno);
        }
    }
}

} // namespace nordfalk
