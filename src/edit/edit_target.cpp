/*
 * Finds and vets the schedule of one mailbox directory before an edit, and later tells whether it
 * has changed. openForReading and openForChanging both fill an EditTarget in a fixed order: open
 * and stat the directory, look at the schedule's name, then read its bytes. Later steps use the
 * directory descriptor kept there, so they stay in that directory even if its path is renamed.
 * openForChanging also works out the owner, group and mode for a save. scheduleChanged compares
 * the file against the status and bytes recorded at opening. Failures leave through refuseEdit.
 */
#include "edit/edit_target.hpp"

#include "driver/file_ownership.hpp"
#include "edit/edit_refusal.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace nordfalk {

std::string readToEnd(int fd, const std::string& name) {
    std::string bytes;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        // A signal that arrives before any data is no read error, so the read is tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            refuseEdit("cannot read " + name, errno);
        }
        // Only a read of zero bytes marks the end; a short read, as from a pipe, is appended and
        // the loop goes on.
        if (got == 0) {
            return bytes;
        }
        bytes.append(block, static_cast<std::size_t>(got));
    }
}

std::string readAndClose(int fd, const std::string& name) {
    std::string bytes;
    // A refusal inside readToEnd is an exception, so the descriptor is closed here before it
    // travels on.
    try {
        bytes = readToEnd(fd, name);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return bytes;
}

namespace {

constexpr uid_t root = 0;
constexpr mode_t newScheduleMode = 0644;

// Every byte of the file `name` in the directory, read without following a link.
std::string readWhole(const EditTarget& target, const char* name) {
    const int fd = ::openat(target.directoryFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        refuseEdit("cannot read " + target.schedulePath, errno);
    }
    return readAndClose(fd, target.schedulePath);
}

void openDirectory(EditTarget& target, const std::string& directory) {
    target.directory = directory;
    // Adds a slash only where one is needed: "/srv/box" and "/srv/box/" both give "/srv/box/" plus
    // the schedule's name. An empty name gets none, so it does not turn into the root directory.
    target.schedulePath =
        (directory.empty() || directory.back() == '/' ? directory : directory + "/") + scheduleName;
    target.directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (target.directoryFd < 0) {
        refuseEdit(directory + " is not a mailbox directory", errno);
    }
    if (::fstat(target.directoryFd, &target.directoryStatus) != 0) {
        refuseEdit("cannot look at " + directory, errno);
    }
}

// Looks at the schedule's name itself: what a run opens there must be a plain file.
void lookAtSchedule(EditTarget& target, bool changing) {
    if (::fstatat(target.directoryFd, scheduleName, &target.scheduleStatus, AT_SYMLINK_NOFOLLOW) !=
        0) {
        // A missing schedule is a valid result, left to the caller: openForReading refuses it,
        // openForChanging starts a new one.
        if (errno != ENOENT) {
            refuseEdit("cannot look at " + target.schedulePath, errno);
        }
        target.scheduleExists = false;
        return;
    }
    target.scheduleExists = true;
    const struct stat& status = target.scheduleStatus;
    if (S_ISLNK(status.st_mode)) {
        if (status.st_uid != target.directoryStatus.st_uid && status.st_uid != ::geteuid()) {
            refuseEdit(target.schedulePath + " is a link owned by " + accountText(status.st_uid) +
                       ", not by the directory's owner " +
                       accountText(target.directoryStatus.st_uid) +
                       ": it could point the edit at any file; remove it, or ask its owner why "
                       "it is there");
        }
        if (changing) {
            refuseEdit(target.schedulePath +
                       " is a link: a save puts the new schedule in its place in one rename, "
                       "which would replace the link; edit the file it points to in the "
                       "directory where it lies");
        }
    } else if (!S_ISREG(status.st_mode)) {
        refuseEdit(target.schedulePath + " is no regular file (" +
                   (S_ISDIR(status.st_mode) ? "a directory" : "a device, FIFO or socket") +
                   "): remove it first");
    }
}

bool inGroup(gid_t group) {
    // Checked apart from the list below, because POSIX lets getgroups leave out the effective
    // group.
    if (group == ::getegid()) {
        return true;
    }
    // The first call only asks for the count, which sizes the list for the second. If either call
    // fails, the loop does not run and the answer is false.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 0));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == group) {
            return true;
        }
    }
    return false;
}

} // namespace

EditTarget::~EditTarget() {
    // -1 means the directory was never opened. The target belongs to the caller, so this also
    // closes the descriptor when an open function refuses halfway.
    if (directoryFd >= 0) {
        ::close(directoryFd);
    }
}

std::string accountText(uid_t account) {
    return accountName(account).text;
}

void openForReading(EditTarget& target, const std::string& directory) {
    openDirectory(target, directory);
    lookAtSchedule(target, false);
    if (!target.scheduleExists) {
        refuseEdit("no schedule in " + target.directory + ": " + target.schedulePath, ENOENT);
    }
    target.scheduleBytes = readWhole(target, scheduleName);
}

void openForChanging(EditTarget& target, const std::string& directory) {
    openDirectory(target, directory);
    const struct stat& folder = target.directoryStatus;
    const uid_t caller = ::geteuid();
    // The sticky bit makes no difference: a directory with mode 1777 is refused like one with
    // 0777.
    if ((folder.st_mode & S_IWOTH) != 0) {
        refuseEdit(directory +
                   " is not a mailbox directory: every account can write in it, and a schedule "
                   "there could be replaced by any of them");
    }
    // AT_EACCESS tests the effective ids, the ones file access goes by, instead of the real ones.
    // Making or renaming a file in a directory needs both write and search permission.
    if (::faccessat(target.directoryFd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        // Kept at once, since the account lookups in the message may overwrite errno.
        const int error = errno;
        refuseEdit("you (" + accountText(caller) + ") may not write in " + directory + ", which " +
                       "belongs to " + accountText(folder.st_uid) +
                       "; edit as that account: runuser -u " + accountText(folder.st_uid) +
                       " -- nordfalk-edit " + directory,
                   error);
    }
    lookAtSchedule(target, true);
    if (target.scheduleExists) {
        target.saveOwner = target.scheduleStatus.st_uid;
        target.saveGroup = target.scheduleStatus.st_gid;
        // Drops the file type and keeps the permission bits: 0100640 becomes 0640.
        target.saveMode = target.scheduleStatus.st_mode & 07777;
    } else {
        target.saveOwner = folder.st_uid;
        target.saveGroup = folder.st_gid;
        target.saveMode = newScheduleMode;
    }
    // Only root can give a file to another account, so this is refused now instead of after the
    // sysop has done the editing.
    if (caller != root && caller != target.saveOwner) {
        const std::string owner = accountText(target.saveOwner);
        refuseEdit(std::string(target.scheduleExists ? target.schedulePath : directory) +
                   " belongs to " + owner + "; you are " + accountText(caller) +
                   ", and a saved schedule must belong to " + owner +
                   ", which only that account or root can give it: runuser -u " + owner +
                   " -- nordfalk-edit " + directory);
    }
    if (caller != root && !inGroup(target.saveGroup)) {
        if (target.scheduleExists) {
            refuseEdit(target.schedulePath + " has the group " + std::to_string(target.saveGroup) +
                       ", which you are no member of: only root can keep it");
        }
        // A new schedule has no group to preserve, so the caller's effective group stands in for
        // the directory's.
        target.saveGroup = ::getegid();
    }
    // Read last, after every check has passed. These bytes are what scheduleChanged compares with;
    // for a new schedule they stay empty.
    if (target.scheduleExists) {
        target.scheduleBytes = readWhole(target, scheduleName);
    }
}

bool scheduleChanged(const EditTarget& target) {
    struct stat now {};
    if (::fstatat(target.directoryFd, scheduleName, &now, AT_SYMLINK_NOFOLLOW) != 0) {
        // A name that cannot be looked at counts as gone: a change if there was a schedule, none
        // if there was not.
        return target.scheduleExists;
    }
    // Device and inode together identify a file, so one renamed into place is noticed even with
    // equal bytes. With no schedule at the start, scheduleStatus holds only zeros, hence the test
    // of scheduleExists first.
    if (!target.scheduleExists || now.st_ino != target.scheduleStatus.st_ino ||
        now.st_dev != target.scheduleStatus.st_dev || !S_ISREG(now.st_mode)) {
        return true;
    }
    // The same file may have been rewritten in place, which only its bytes show. A failed read
    // here raises a refusal instead of returning an answer.
    return readWhole(target, scheduleName) != target.scheduleBytes;
}

} // namespace nordfalk
