#include "common/output_file.hpp"

#include "common/error_policy.hpp"
#include "common/file_lock.hpp"
#include "common/text.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk {

namespace {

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
    // A file that cannot be shortened keeps the torn line; the failed write is reported
    // all the same, so the run is not taken for a good one.
    if (end >= torn && ::ftruncate(fd, end - torn) != 0) {
        return;
    }
}

// Hands the whole lines to the system and keeps the line being built. A run killed from
// outside between two writes thus leaves no torn command in the file. Returns the errno
// of the write that failed, or 0.
int writeWholeLines(OutputFile& file) {
    const std::string_view whole(file.pending.store.data(), file.wholeLength);
    const WriteResult result = writeEverything(file.fd, whole, OnStop::finish);
    if (result.error != 0) {
        dropTornLine(file.fd, whole.substr(0, result.written));
    }
    dropFront(file.pending, file.wholeLength);
    file.wholeLength = 0;
    return result.error;
}

void flushWhenFull(OutputFile& file) {
    if (file.wholeLength < writeBlock) {
        return;
    }
    int error = writeWholeLines(file);
    if (error != 0) {
        file.pending.length = 0;
        raiseFileError(FileOperation::writeFile, error, file.writePlace);
    }
}

// Everything in use is whole lines from here on; hands them on once they fill a block.
void endWholeBytes(OutputFile& file) {
    file.wholeLength = file.pending.length;
    flushWhenFull(file);
}

} // namespace

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd(other.fd), pending(std::move(other.pending)), wholeLength(other.wholeLength),
      writePlace(other.writePlace) {
    other.fd = -1;
    other.pending.length = 0;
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

OutputFile openOutputFile(const std::string& path, FailPlace openPlace, FailPlace writePlace) {
    // Opened without emptying it, and emptied only once it is ours: a file that the
    // mailbox system (flock nordfalk.imp COMMAND) or another run holds is left exactly as
    // it is, and two runs can never write one file together.
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        raiseFileError(FileOperation::createFile, errno, openPlace);
    }
    OutputFile file;
    file.fd = fd;
    file.writePlace = writePlace;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        raiseFileError(FileOperation::createFile, errno, openPlace);
    }
    if (int refused = lockWithoutWaiting(fd, status.st_mode, LOCK_EX); refused != 0) {
        raiseFileError(FileOperation::createFile, refused, openPlace);
    }
    // Only a regular file that holds something is emptied: a device such as /dev/null has
    // no length, and a file just made is empty already. Truncating that one too would cost
    // more than the call: ext4 writes out a file emptied by truncation when it is closed.
    if (S_ISREG(status.st_mode) && status.st_size > 0 && ::ftruncate(fd, 0) != 0) {
        raiseFileError(FileOperation::createFile, errno, openPlace);
    }
    return file;
}

void writeOutputBytes(OutputFile& file, std::string_view bytes) {
    appendToOutputLine(file, bytes);
    endWholeBytes(file);
}

void appendToOutputLine(OutputFile& file, std::string_view bytes) {
    copiedTo(roomAfterQueued(file.pending, bytes.size()), bytes);
    file.pending.length += bytes.size();
}

void writeOutputLine(OutputFile& file, std::string_view line) {
    writeOutputLine(file, std::string_view(), line);
}

void writeOutputLine(OutputFile& file, std::string_view prefix, std::string_view text) {
    const std::size_t size = prefix.size() + text.size() + 2;
    copiedTo(copiedTo(copiedTo(roomAfterQueued(file.pending, size), prefix), text), "\r\n");
    file.pending.length += size;
    endWholeBytes(file);
}

void closeOutputFile(OutputFile& file) {
    if (file.fd < 0) {
        return;
    }
    int fd = file.fd;
    int error = writeWholeLines(file);
    file.pending.length = 0;
    file.fd = -1;
    // close() can report a deferred write error (NFS, quotas); it counts like a write.
    if (::close(fd) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    if (error != 0) {
        raiseFileError(FileOperation::writeFile, error, file.writePlace);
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
