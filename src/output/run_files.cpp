#include "output/run_files.hpp"

#include "common/error_policy.hpp"
#include "common/stop_request.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk {

namespace {

// The name of a scratch file, held without the store for texts: the end of a run that
// memory failed still puts its pieces in place or removes them.
struct ScratchName {
    char text[96];
    const char* c_str() const {
        return text;
    }
};

// ".nordfalk-run-" and the name with its points as dashes: nf_3.s01 is written as
// .nordfalk-run-nf_3-s01, which no pattern of the mailbox's matches. The run's names are
// short: nordfalk.imp, and nf_ with a line number and an extension.
ScratchName scratchNameOf(std::string_view name) {
    ScratchName scratch{};
    std::size_t used = scratchPrefix.copy(scratch.text, scratchPrefix.size());
    for (std::size_t i = 0; i < name.size() && used + 1 < sizeof scratch.text; ++i) {
        scratch.text[used++] = name[i] == '.' ? '-' : name[i];
    }
    scratch.text[used] = '\0';
    return scratch;
}

// openat, made again when a signal interrupts it, unless the signal asked the run to
// stop: opening a pipe waits for its reader, and a stop must end that wait.
int openWaiting(int directoryFd, const char* name, int flags, mode_t mode = 0) {
    for (;;) {
        if (stopRequest() != 0) {
            throw RunStopped{stopRequest()};
        }
        int fd = ::openat(directoryFd, name, flags, mode);
        if (fd >= 0 || errno != EINTR) {
            return fd;
        }
    }
}

// Opens what stands at a place for writing. A pipe without a reader is waited for in short
// naps, never in an open that blocks: a stop that came between the look at the stop request
// and a blocking open would find the run asleep there, and only SIGKILL would end it. The
// descriptor is given back blocking, as the writes expect.
int openPlaceWaiting(int directoryFd, const char* name, int flags) {
    constexpr timespec nap{0, 10'000'000};
    for (;;) {
        if (stopRequest() != 0) {
            throw RunStopped{stopRequest()};
        }
        const int fd = ::openat(directoryFd, name, flags | O_NONBLOCK);
        if (fd >= 0) {
            const int now = ::fcntl(fd, F_GETFL);
            if (now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
                const int error = errno;
                ::close(fd);
                errno = error;
                return -1;
            }
            return fd;
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        struct stat at {};
        const int follow = (flags & O_NOFOLLOW) != 0 ? AT_SYMLINK_NOFOLLOW : 0;
        if (error != ENXIO || ::fstatat(directoryFd, name, &at, follow) != 0 ||
            !S_ISFIFO(at.st_mode)) {
            errno = error;
            return -1;
        }
        (void)::nanosleep(&nap, nullptr); // a stop signal cuts the nap short
    }
}

bool cutToEmpty(int fd) {
    int cut;
    do {
        cut = ::ftruncate(fd, 0);
    } while (cut != 0 && errno == EINTR);
    return cut == 0;
}

// Removes the scratch files of a run that was killed: the lock is held, so none belongs
// to a run at work. The sign of a run under way, `sign`, goes last: a run killed while it
// clears leaves it for the next to find.
void removeLeftovers(int directoryFd, const char* sign) {
    int fd = ::fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, scratchPrefix.data(), scratchPrefix.size()) == 0 &&
            std::strcmp(sign, entry->d_name) != 0) {
            (void)::unlinkat(directoryFd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
    (void)::unlinkat(directoryFd, sign, 0);
}

// Creates the scratch file, alone and never through a link. One that is there already
// was left by a killed run. Every run makes the import file's first and puts it in place
// or removes it last: that one, the sign of a run under way, says that others may be left
// too. Returns the descriptor, or -1 with errno.
int createScratch(int directoryFd, const char* scratch, bool sign) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = openWaiting(directoryFd, scratch, flags, 0666);
    if (fd < 0 && errno == EEXIST) {
        if (sign) {
            removeLeftovers(directoryFd, scratch);
        } else {
            (void)::unlinkat(directoryFd, scratch, 0);
        }
        fd = openWaiting(directoryFd, scratch, flags, 0666);
    }
    return fd;
}

// The file that replaces `replaced` gets its owner, group and mode, as far as the
// account may give them; what it may not stays the account's.
void keepOwnership(int fd, const struct stat& replaced) {
    static const uid_t user = ::geteuid();
    static const gid_t group = ::getegid();
    if (replaced.st_uid != user || replaced.st_gid != group) {
        const bool given = ::fchown(fd, replaced.st_uid, replaced.st_gid) == 0 ||
                           ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0;
        (void)given; // what the account may not give stays its own (fchown's result must be read)
    }
    (void)::fchmod(fd, replaced.st_mode & 07777);
}

void unlinkScratch(int directoryFd, const ScratchName& scratch) {
    (void)::unlinkat(directoryFd, scratch.c_str(), 0);
}

// Renames the whole pieces into place, in the order written; stops at the first that
// fails, with the errno, and forgets those put in place.
int putPiecesInPlace(RunFiles& files) {
    int error = 0;
    std::size_t done = 0;
    for (; done < files.pieces.size(); ++done) {
        const PieceRename& piece = files.pieces[done];
        const ScratchName scratch = scratchNameOf(piece.name);
        if (!piece.whole) {
            unlinkScratch(files.directoryFd, scratch);
            continue;
        }
        if (::renameat(files.directoryFd, scratch.c_str(), files.directoryFd, piece.name.c_str()) !=
            0) {
            error = errno;
            files.renameFailed = true;
            break;
        }
    }
    files.pieces.erase(files.pieces.begin(),
                       files.pieces.begin() + static_cast<std::ptrdiff_t>(done));
    files.entryPieces = 0;
    return error;
}

void releaseDirectory(RunFiles& files) {
    if (files.directoryFd >= 0) {
        ::close(files.directoryFd);
        files.directoryFd = -1;
    }
}

} // namespace

RunFiles::~RunFiles() {
    releaseDirectory(*this);
}

void lockRunDirectory(RunFiles& files, const std::string& directory) {
    files.directory = directory;
    const char* path = directory.empty() ? "." : directory.c_str();
    int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        raiseFileError(FileOperation::createFile, errno, FailPlace::directoryLock);
    }
    files.directoryFd = fd;
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        releaseDirectory(files);
        raiseFileError(FileOperation::createFile, error, FailPlace::directoryLock);
    }
}

PlacedFile openPlacedFile(RunFiles& files, std::string_view name, PlaceRole role,
                          FailPlace openPlace, FailPlace writePlace) {
    PlacedFile placed;
    placed.name = name;
    const int directoryFd = files.directoryFd;
    const int writeFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
    // What is at the name decides how it is written: looked at by opening it, which also
    // refuses a file the account may not write, as before.
    int fd = openPlaceWaiting(directoryFd, placed.name.c_str(), writeFlags | O_NOFOLLOW);
    const bool link = fd < 0 && errno == ELOOP;
    if (link) {
        fd = openPlaceWaiting(directoryFd, placed.name.c_str(), writeFlags);
    }
    if (fd < 0 && (errno != ENOENT || link)) {
        raiseFileError(FileOperation::createFile, errno, openPlace);
    }
    struct stat replaced {};
    const bool existing = fd >= 0;
    if (existing && ::fstat(fd, &replaced) != 0) {
        const int error = errno;
        ::close(fd);
        raiseFileError(FileOperation::createFile, error, openPlace);
    }
    const bool inPlace = existing && (link || !S_ISREG(replaced.st_mode));
    // The import file is emptied where it stands, so that a run killed before its end
    // leaves an empty file; a file written aside only once its scratch file is there, so
    // that a run that cannot write aside leaves it as it was.
    const bool emptied = existing && role == PlaceRole::importFile && S_ISREG(replaced.st_mode) &&
                         replaced.st_size > 0;
    if (inPlace) {
        if (emptied && !cutToEmpty(fd)) {
            const int error = errno;
            ::close(fd);
            raiseFileError(FileOperation::createFile, error, openPlace);
        }
        placed.file = outputFileOn(fd, true, writePlace);
        if (role == PlaceRole::piece) {
            return placed;
        }
    }
    const ScratchName scratch = scratchNameOf(name);
    const int scratchFd =
        createScratch(directoryFd, scratch.c_str(), role == PlaceRole::importFile);
    if (scratchFd < 0) {
        // An import file written in place is closed by its owner, `placed`.
        const int error = errno;
        if (existing && !inPlace) {
            ::close(fd);
        }
        raiseFileError(FileOperation::createFile, error, openPlace);
    }
    placed.scratchName = scratch.c_str();
    if (inPlace) {
        ::close(scratchFd); // only the sign of a run under way
        return placed;
    }
    if (existing) {
        const bool cut = !emptied || cutToEmpty(fd);
        const int error = errno;
        ::close(fd);
        if (!cut) {
            ::close(scratchFd);
            (void)::unlinkat(directoryFd, scratch.c_str(), 0);
            raiseFileError(FileOperation::createFile, error, openPlace);
        }
        keepOwnership(scratchFd, replaced);
    }
    placed.file = outputFileOn(scratchFd, false, writePlace);
    if (role == PlaceRole::piece) {
        files.pieces.push_back(PieceRename{placed.name, false});
    }
    return placed;
}

void closePiece(RunFiles& files, PlacedFile& piece) {
    closeOutputFile(piece.file);
    piece.whole = true;
    if (!piece.scratchName.empty()) {
        files.pieces.back().whole = true;
    }
}

void endEntry(RunFiles& files) {
    markEntryEnd(files.importFile.file);
    files.entryPieces = files.pieces.size();
}

void finishRun(RunFiles& files) {
    PlacedFile& importFile = files.importFile;
    if (importFile.file.fd >= 0) {
        // A failing write leaves the file open, to be cut back to whole entries; a close
        // that reports a late write error leaves nothing to trust.
        flushOutputFile(importFile.file);
        closeOutputFile(importFile.file);
        importFile.whole = true;
    }
    if (files.directoryFd < 0) {
        return;
    }
    // One sync for every file: a sync per file would make a run of many messages crawl.
    if (::syncfs(files.directoryFd) != 0) {
        files.syncFailed = true;
        raiseFileError(FileOperation::writeFile, errno, FailPlace::filesSync);
    }
    if (int error = putPiecesInPlace(files); error != 0) {
        raiseFileError(FileOperation::writeFile, error, FailPlace::pieceRename);
    }
    if (!importFile.scratchName.empty()) {
        const char* scratch = importFile.scratchName.c_str();
        if (importFile.file.inPlace) {
            (void)::unlinkat(files.directoryFd, scratch, 0);
        } else if (::renameat(files.directoryFd, scratch, files.directoryFd,
                              importFile.name.c_str()) != 0) {
            const int error = errno;
            (void)::unlinkat(files.directoryFd, scratch, 0);
            importFile.scratchName.clear();
            raiseFileError(FileOperation::writeFile, error, FailPlace::importRename);
        }
        importFile.scratchName.clear();
    }
    // What makes the renames themselves survive a power loss.
    if (::fsync(files.directoryFd) != 0) {
        const int error = errno;
        releaseDirectory(files);
        raiseFileError(FileOperation::writeFile, error, FailPlace::directorySync);
    }
    releaseDirectory(files);
}

bool finishRunAfterFailure(RunFiles& files) {
    PlacedFile& importFile = files.importFile;
    bool whole = true;
    if (importFile.file.fd >= 0) {
        const bool kept = keepWholeEntries(importFile.file);
        const bool closed = ::close(importFile.file.fd) == 0 || errno == EINTR;
        importFile.file.fd = -1;
        importFile.whole = kept && closed;
        whole = kept || !importFile.file.inPlace;
    }
    if (files.directoryFd < 0) {
        return whole;
    }
    // The pieces of the entry that did not end are not its whole text.
    for (std::size_t i = files.entryPieces; i < files.pieces.size(); ++i) {
        unlinkScratch(files.directoryFd, scratchNameOf(files.pieces[i].name));
    }
    files.pieces.resize(files.entryPieces);
    if (!files.syncFailed && ::syncfs(files.directoryFd) != 0) {
        files.syncFailed = true;
    }
    if (files.syncFailed) {
        for (PieceRename& piece : files.pieces) {
            piece.whole = false; // removed, not put in place
        }
    }
    (void)putPiecesInPlace(files);
    for (const PieceRename& piece : files.pieces) {
        unlinkScratch(files.directoryFd, scratchNameOf(piece.name));
    }
    files.pieces.clear();
    if (!importFile.scratchName.empty()) {
        const char* scratch = importFile.scratchName.c_str();
        const bool putInPlace = importFile.whole && !importFile.file.inPlace &&
                                !files.renameFailed && !files.syncFailed;
        if (!putInPlace || ::renameat(files.directoryFd, scratch, files.directoryFd,
                                      importFile.name.c_str()) != 0) {
            (void)::unlinkat(files.directoryFd, scratch, 0);
        }
        importFile.scratchName.clear();
    }
    (void)::fsync(files.directoryFd);
    releaseDirectory(files);
    return whole;
}

} // namespace nordfalk
