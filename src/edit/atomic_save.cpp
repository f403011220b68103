/*
 * Replaces the schedule by writing a randomly named file beside it and renaming that file over it.
 * Two guards on the stack cover the steps between: one holds back stop signals, the other closes
 * and removes the new file when a step throws. The new file is complete, synced and has its final
 * owner and mode before the rename, so a failure up to then leaves the old schedule as it was.
 * Left-overs of killed saves are recognised by the name prefix alone.
 */
#include "edit/atomic_save.hpp"

#include "edit/edit_refusal.hpp"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace nordfalk {

namespace {

constexpr std::size_t suffixLength = 12;

std::string saveFileName() {
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[suffixLength];
    std::size_t got = 0;
    // getrandom may be interrupted or give fewer bytes than asked for, so the loop goes on until
    // all twelve are there.
    while (got < sizeof random) {
        const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
        if (n < 0 && errno != EINTR) {
            refuseEdit("cannot draw a random name for the save file", errno);
        }
        got += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    std::string name(saveFilePrefix);
    for (unsigned char byte : random) {
        // A byte picks one of 62 characters by its remainder: 200 gives 14, the letter O. Names
        // may collide; the exclusive create in saveSchedule deals with that.
        name += alphabet[byte % alphabet.size()];
    }
    return name;
}

// Keeps a stop (Ctrl-C, a hang-up, a kill of the session) from leaving a save file behind
// between its creation and the rename; it takes effect once the save is over.
struct StopsHeld {
    // The mask found at the start, put back as it was, so a signal blocked earlier stays blocked.
    sigset_t before{};
    StopsHeld() {
        sigset_t stops;
        sigemptyset(&stops);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            sigaddset(&stops, signal);
        }
        ::sigprocmask(SIG_BLOCK, &stops, &before);
    }
    ~StopsHeld() {
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;
};

// The save file, removed again unless it has been renamed into place.
struct SaveFile {
    int directoryFd = -1;
    std::string name;
    int fd = -1;
    // Set once the rename has succeeded; from then on the destructor has no file to remove.
    bool placed = false;
    SaveFile() = default;
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;
    ~SaveFile() {
        if (fd >= 0) {
            ::close(fd);
        }
        if (!placed && !name.empty()) {
            ::unlinkat(directoryFd, name.c_str(), 0);
        }
    }
};

} // namespace

void removeLeftOverSaves(const EditTarget& target) {
    // A second descriptor for the same directory: closedir closes the one fdopendir took over, and
    // the target's own must stay open for the save.
    const int fd = ::openat(target.directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = fd < 0 ? nullptr : ::fdopendir(fd);
    if (folder == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return; // a save works without; the left-overs stay for the next one
    }
    while (const dirent* entry = ::readdir(folder)) {
        // Only regular files go; links are not followed, so a link or directory with the prefix
        // stays.
        struct stat status {};
        if (std::string_view(entry->d_name).starts_with(saveFilePrefix) &&
            ::fstatat(target.directoryFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            ::unlinkat(target.directoryFd, entry->d_name, 0);
        }
    }
    ::closedir(folder);
}

void saveSchedule(const EditTarget& target, std::string_view bytes) {
    // Declared before the save file and so destroyed after it: a held stop is delivered only when
    // the clean-up is done.
    StopsHeld stops;
    SaveFile save;
    save.directoryFd = target.directoryFd;
    const std::string failed = "cannot save " + target.schedulePath + ", nothing changed: ";
    for (;;) {
        std::string name = saveFileName();
        save.fd = ::openat(target.directoryFd, name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (save.fd >= 0) {
            // The name is recorded only after the create succeeded, so the destructor never
            // unlinks a file that this save did not make.
            save.name = std::move(name);
            break;
        }
        if (errno != EEXIST) {
            refuseEdit(failed + "creating a file in " + target.directory, errno);
        }
    }
    const std::string step = failed + "the new file " + target.directory + "/" + save.name;
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(save.fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing sets no errno, so it is reported as a full disk rather than
        // tried forever.
        if (n <= 0) {
            refuseEdit(step + " cannot be written", n < 0 ? errno : ENOSPC);
        }
        written += static_cast<std::size_t>(n);
    }
    // The owner first: a change of owner clears the set-id bits the mode may then set again.
    struct stat status {};
    if (::fstat(save.fd, &status) != 0) {
        refuseEdit(step + " cannot be looked at", errno);
    }
    // Skipped when owner and group are right already, so a user who may not change owners can
    // still save.
    if ((status.st_uid != target.saveOwner || status.st_gid != target.saveGroup) &&
        ::fchown(save.fd, target.saveOwner, target.saveGroup) != 0) {
        refuseEdit(step + " cannot be given to " + accountText(target.saveOwner), errno);
    }
    if (::fchmod(save.fd, target.saveMode) != 0) {
        refuseEdit(step + " cannot be given its mode", errno);
    }
    // The data must be on the disk before the rename, or a power loss could leave the schedule's
    // name on an incomplete file.
    if (::fsync(save.fd) != 0) {
        refuseEdit(step + " cannot be synced to the disk", errno);
    }
    const int fd = save.fd;
    // Given up before the close, so that the destructor does not close the same number again when
    // close fails.
    save.fd = -1;
    if (::close(fd) != 0) {
        refuseEdit(step + " cannot be closed", errno);
    }
    if (::renameat(target.directoryFd, save.name.c_str(), target.directoryFd, scheduleName) != 0) {
        refuseEdit(step + " cannot be renamed to " + scheduleName, errno);
    }
    // Must come before the directory sync: if that fails, the new schedule is in place already and
    // the refusal says "saved".
    save.placed = true;
    if (::fsync(target.directoryFd) != 0) {
        refuseEdit("saved " + target.schedulePath +
                       ", but the directory cannot be synced: a power loss now may bring back "
                       "the old schedule",
                   errno);
    }
}

} // namespace nordfalk
