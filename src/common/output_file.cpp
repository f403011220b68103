#include "common/output_file.hpp"

#include "common/error_policy.hpp"
#include "common/stop_request.hpp"
#include "common/text.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk {

namespace {

// ftruncate, made again when a signal interrupts it.
bool cutFile(int fd, off_t length) {
    int cut;
    do {
        cut = ::ftruncate(fd, length);
    } while (cut != 0 && errno == EINTR);
    return cut == 0;
}

// A write that fails after part of the bytes went in (a full disk, a file-size limit) may
// have cut a line: the file is shortened to the end of the last whole line written.
// False when the torn line stays: a pipe or a device cannot be shortened.
bool dropTornLine(OutputFile& file, std::string_view written) {
    std::size_t lineEnd = written.rfind("\r\n");
    std::size_t keep = lineEnd == std::string_view::npos ? 0 : lineEnd + 2;
    if (keep == written.size()) {
        return true;
    }
    const std::uint64_t torn = written.size() - keep;
    if (!cutFile(file.fd, static_cast<off_t>(file.handedOn - torn))) {
        return false;
    }
    file.handedOn -= torn;
    return true;
}

// The entries now wholly handed on are known whole.
void noteEntriesHandedOn(OutputFile& file) {
    auto handed = file.entryEnds.begin();
    while (handed != file.entryEnds.end() && *handed <= file.handedOn) {
        file.keptEnd = *handed++;
    }
    file.entryEnds.erase(file.entryEnds.begin(), handed);
}

// Hands the first `length` bytes pending to the system; a place written in place gives up
// a write that would wait once a stop is asked for (result.stopped).
WriteResult handOn(OutputFile& file, std::size_t length) {
    const std::string_view bytes(file.pending.store.data(), length);
    const WriteResult result =
        writeEverything(file.fd, bytes, file.inPlace ? OnStop::giveUpWaiting : OnStop::finish);
    file.handedOn += result.written;
    return result;
}

// Hands the whole lines to the system and keeps the line being built. A run killed from
// outside between two writes thus leaves no torn command in the file. Returns how the
// write ended; `torn` tells whether a line was cut and stays cut.
WriteResult writeWholeLines(OutputFile& file, bool& torn) {
    const WriteResult result = handOn(file, file.wholeLength);
    torn = false;
    if (result.error != 0 || result.stopped) {
        torn = !dropTornLine(file, std::string_view(file.pending.store.data(), result.written));
    }
    noteEntriesHandedOn(file);
    dropFront(file.pending, file.wholeLength);
    file.wholeLength = 0;
    return result;
}

// Hands on the whole lines; a failure raises, with the file still open.
void writeOutChecked(OutputFile& file) {
    bool torn = false;
    const WriteResult result = writeWholeLines(file, torn);
    if (result.stopped) {
        file.pending.length = 0;
        throw RunStopped{stopRequest()};
    }
    if (result.error != 0) {
        file.pending.length = 0;
        raiseFileError(FileOperation::writeFile, result.error, file.writePlace, torn);
    }
}

void flushWhenFull(OutputFile& file) {
    if (file.wholeLength >= writeBlock) {
        writeOutChecked(file);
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
      writePlace(other.writePlace), inPlace(other.inPlace), handedOn(other.handedOn),
      keptEnd(other.keptEnd), entryEnds(std::move(other.entryEnds)) {
    other.fd = -1;
    other.pending.length = 0;
    other.wholeLength = 0;
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other && fd < 0) {
        fd = other.fd;
        pending = std::move(other.pending);
        wholeLength = other.wholeLength;
        writePlace = other.writePlace;
        inPlace = other.inPlace;
        handedOn = other.handedOn;
        keptEnd = other.keptEnd;
        entryEnds = std::move(other.entryEnds);
        other.fd = -1;
        other.pending.length = 0;
        other.wholeLength = 0;
    }
    return *this;
}

OutputFile::~OutputFile() {
    if (fd >= 0) {
        // Only reached when the run is ending on a fatal error: keep the whole lines, drop
        // the one being built, and do not let a second failure hide the first one.
        bool torn = false;
        (void)writeWholeLines(*this, torn);
        ::close(fd);
    }
}

OutputFile outputFileOn(int fd, bool inPlace, FailPlace writePlace) {
    OutputFile file;
    file.fd = fd;
    file.inPlace = inPlace;
    file.writePlace = writePlace;
    return file;
}

OutputFile openOutputFile(const std::string& path, FailPlace openPlace, FailPlace writePlace) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        raiseFileError(FileOperation::createFile, errno, openPlace);
    }
    return outputFileOn(fd, false, writePlace);
}

void markEntryEnd(OutputFile& file) {
    const std::uint64_t end = file.handedOn + file.wholeLength;
    if (end <= file.handedOn) {
        file.keptEnd = end;
        file.entryEnds.clear();
    } else {
        file.entryEnds.push_back(end);
    }
}

bool keepWholeEntries(OutputFile& file) {
    if (file.fd < 0) {
        return true;
    }
    const std::uint64_t lastEnd = file.entryEnds.empty() ? file.keptEnd : file.entryEnds.back();
    if (lastEnd > file.handedOn && lastEnd - file.handedOn <= file.wholeLength) {
        const std::size_t length = static_cast<std::size_t>(lastEnd - file.handedOn);
        const WriteResult result = handOn(file, length);
        (void)result; // what went out is found below, by where the file ends
    }
    file.pending.length = 0;
    file.wholeLength = 0;
    noteEntriesHandedOn(file);
    file.entryEnds.clear();
    if (file.keptEnd == file.handedOn) {
        return true;
    }
    if (!cutFile(file.fd, static_cast<off_t>(file.keptEnd))) {
        return false;
    }
    file.handedOn = file.keptEnd;
    return true;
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

void flushOutputFile(OutputFile& file) {
    if (file.fd >= 0 && file.wholeLength > 0) {
        writeOutChecked(file);
    }
}

void closeOutputFile(OutputFile& file) {
    if (file.fd < 0) {
        return;
    }
    int fd = file.fd;
    bool torn = false;
    const WriteResult result = writeWholeLines(file, torn);
    int error = result.error;
    file.pending.length = 0;
    file.fd = -1;
    // close() can report a deferred write error (NFS, quotas); it counts like a write.
    if (::close(fd) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    if (result.stopped) {
        throw RunStopped{stopRequest()};
    }
    if (error != 0) {
        raiseFileError(FileOperation::writeFile, error, file.writePlace, torn);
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
