#include "common/output_file.hpp"

#include "common/text.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk {

namespace {

constexpr std::size_t outputBlock = std::size_t{64} * 1024;

// A write that fails after part of the bytes went in (a full disk, a file-size limit) may
// have cut a line: the file is shortened to the end of the last whole line written.
void dropTornLine(int fd, std::string_view written) {
    std::size_t lineEnd = written.rfind("\r\n");
    std::size_t keep = lineEnd == std::string_view::npos ? 0 : lineEnd + 2;
    if (keep == written.size()) {
        return;
    }
    off_t end = ::lseek(fd, 0, SEEK_CUR);
    off_t torn = static_cast<off_t>(written.size() - keep);
    if (end >= torn) {
        (void)::ftruncate(fd, end - torn);
    }
}

// Returns the errno of the first failing write, or 0 when everything went out.
int writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        int error = n < 0 ? errno : (n == 0 ? ENOSPC : 0);
        if (error == EINTR) {
            continue;
        }
        if (error != 0) {
            dropTornLine(fd, bytes.substr(0, done));
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Hands the whole lines to the system and keeps the line being built. A run killed from
// outside between two writes thus leaves no torn command in the file.
int writeWholeLines(OutputFile& file) {
    int error = writeAll(file.fd, std::string_view(file.pending.data(), file.wholeLength));
    char* const store = file.pending.data();
    std::memmove(store, store + file.wholeLength, file.length - file.wholeLength);
    file.length -= file.wholeLength;
    file.wholeLength = 0;
    return error;
}

// Room for `size` more bytes after those in use. The store keeps its size from line to
// line, so it is filled with zeros only when it grows, not for every line.
char* roomFor(OutputFile& file, std::size_t size) {
    if (file.pending.size() - file.length < size) {
        file.pending.resize(file.length + size);
    }
    return file.pending.data() + file.length;
}

void flushWhenFull(OutputFile& file) {
    if (file.wholeLength < outputBlock) {
        return;
    }
    int error = writeWholeLines(file);
    if (error != 0) {
        file.length = 0;
        raiseFatalError(writeErrorCode(error), file.writePlace);
    }
}

// Everything in use is whole lines from here on; hands them on once they fill a block.
void endWholeBytes(OutputFile& file) {
    file.wholeLength = file.length;
    flushWhenFull(file);
}

} // namespace

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd(other.fd), pending(std::move(other.pending)), length(other.length),
      wholeLength(other.wholeLength), writePlace(other.writePlace) {
    other.fd = -1;
    other.length = 0;
    other.wholeLength = 0;
}

OutputFile::~OutputFile() {
    if (fd >= 0) {
        // Only reached when the run is ending on a fatal error: keep the whole lines, drop
        // the one being built, and do not let a second failure hide the first one.
        (void)writeWholeLines(*this);
        ::close(fd);
    }
}

ErrorCode openErrorCode(int error) {
    switch (error) {
    case EMFILE:
    case ENFILE:
    case ENOSPC:
        return ErrorCode::tooManyFiles;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETXTBSY:
        return ErrorCode::accessDenied;
    default:
        return ErrorCode::pathAccessError;
    }
}

ErrorCode writeErrorCode(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ErrorCode::diskFull;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return ErrorCode::accessDenied;
    default:
        return ErrorCode::pathAccessError;
    }
}

OutputFile openOutputFile(const std::string& path, FailPlace openPlace, FailPlace writePlace) {
    // Opened without emptying it, and emptied only once it is ours: a file that the
    // mailbox system (flock nordfalk.imp COMMAND) or another run holds is left exactly as
    // it is, and two runs can never write one file together.
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        raiseFatalError(openErrorCode(errno), openPlace);
    }
    OutputFile file;
    file.fd = fd;
    file.writePlace = writePlace;
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        raiseFatalError(openErrorCode(errno), openPlace);
    }
    // Only a regular file that holds something is emptied: a device such as /dev/null has
    // no length, and a file just made is empty already. Truncating that one too would cost
    // more than the call: ext4 writes out a file emptied by truncation when it is closed.
    struct stat status {};
    if (::fstat(fd, &status) != 0 ||
        (S_ISREG(status.st_mode) && status.st_size > 0 && ::ftruncate(fd, 0) != 0)) {
        raiseFatalError(openErrorCode(errno), openPlace);
    }
    return file;
}

void writeOutputBytes(OutputFile& file, std::string_view bytes) {
    appendToOutputLine(file, bytes);
    endWholeBytes(file);
}

void appendToOutputLine(OutputFile& file, std::string_view bytes) {
    copiedTo(roomFor(file, bytes.size()), bytes);
    file.length += bytes.size();
}

void writeOutputLine(OutputFile& file, std::string_view line) {
    writeOutputLine(file, std::string_view(), line);
}

void writeOutputLine(OutputFile& file, std::string_view prefix, std::string_view text) {
    const std::size_t size = prefix.size() + text.size() + 2;
    copiedTo(copiedTo(copiedTo(roomFor(file, size), prefix), text), "\r\n");
    file.length += size;
    endWholeBytes(file);
}

void closeOutputFile(OutputFile& file) {
    if (file.fd < 0) {
        return;
    }
    int fd = file.fd;
    int error = writeWholeLines(file);
    file.length = 0;
    file.fd = -1;
    // close() can report a deferred write error (NFS, quotas); it counts like a write.
    if (::close(fd) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    if (error != 0) {
        raiseFatalError(writeErrorCode(error), file.writePlace);
    }
}

std::string pathInDirectory(const std::string& directory, std::string_view name) {
    if (directory.empty()) {
        return std::string(name);
    }
    std::string path = directory;
    path += '/';
    path.append(name);
    return path;
}

} // namespace nordfalk
