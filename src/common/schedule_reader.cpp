#include "common/schedule_reader.hpp"

#include "common/byte_scan.hpp"
#include "common/error_policy.hpp"
#include "common/fatal_error.hpp"
#include "common/stop_request.hpp"
#include "common/text.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk {

namespace {

constexpr char nul = '\0';
constexpr char lineFeed = '\n';
constexpr char carriageReturn = '\r';
constexpr char endOfFile = '\x1A'; // Ctrl-Z

// The bytes at which copying a line's text has to stop and look.
constexpr std::array<bool, 256> stopBytes = [] {
    std::array<bool, 256> stops{};
    stops[static_cast<unsigned char>(nul)] = true;
    stops[static_cast<unsigned char>(lineFeed)] = true;
    stops[static_cast<unsigned char>(carriageReturn)] = true;
    stops[static_cast<unsigned char>(endOfFile)] = true;
    return stops;
}();

// Makes sure an unread byte is in the block; false at the physical end of the file.
bool fillBlock(ScheduleReader& reader) {
    if (reader.position < reader.filled) {
        return true;
    }
    reader.blockStart += reader.filled;
    reader.position = 0;
    reader.filled = 0;
    for (;;) {
        ssize_t n = ::read(reader.fd, reader.block.get(), scheduleReadBlock);
        if (n > 0) {
            reader.filled = static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            return false;
        }
        if (errno == EINTR) {
            // Only a schedule that is a pipe can keep a read waiting; a stop must end the
            // run even then.
            if (stopRequest() != 0) {
                throw RunStopped{stopRequest()};
            }
            continue;
        }
        raiseFileError(FileOperation::readSchedule, errno, FailPlace::scheduleRead);
    }
}

// The first stop byte in [from, to), or `to`. Every stop byte lies below 27, so only the
// rare bytes that low need a closer look.
std::size_t findStopByte(const char* data, std::size_t from, std::size_t to) {
    static_assert(endOfFile < 27 && carriageReturn < 27 && lineFeed < 27 && nul < 27);
    std::size_t i = from;
    for (;;) {
        i += findByteBelow(data + i, to - i, 27);
        if (i == to || stopBytes[static_cast<unsigned char>(data[i])]) {
            return i;
        }
        ++i; // a tab or another control character: part of the text
    }
}

void consume(ScheduleReader& reader, std::size_t count) {
    reader.position += count;
}

} // namespace

ScheduleReader::ScheduleReader(ScheduleReader&& other) noexcept
    : fd(other.fd), block(std::move(other.block)), position(other.position), filled(other.filled),
      blockStart(other.blockStart), end(other.end) {
    other.fd = -1;
}

ScheduleReader& ScheduleReader::operator=(ScheduleReader&& other) noexcept {
    if (this != &other) {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = other.fd;
        block = std::move(other.block);
        position = other.position;
        filled = other.filled;
        blockStart = other.blockStart;
        end = other.end;
        other.fd = -1;
    }
    return *this;
}

ScheduleReader::~ScheduleReader() {
    if (fd >= 0) {
        ::close(fd);
    }
}

ScheduleReader openScheduleFile(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == EINTR && stopRequest() != 0) {
            throw RunStopped{stopRequest()};
        }
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        raiseFileError(FileOperation::openSchedule, errno, FailPlace::scheduleOpen);
    }
    ScheduleReader reader;
    reader.fd = fd;
    // Linux opens a directory for reading without complaint and fails only at the first
    // read; a directory of the schedule's name is a refusal of access at opening.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        raiseFatalError(ErrorCode::pathAccessError, FailPlace::scheduleOpen,
                        S_ISDIR(status.st_mode) ? EISDIR : errno);
    }
    reader.block = std::make_unique_for_overwrite<char[]>(scheduleReadBlock);
    return reader;
}

bool atScheduleEnd(ScheduleReader& reader) {
    if (reader.end != ScheduleEnd::notReached) {
        return true;
    }
    if (!fillBlock(reader)) {
        reader.end = ScheduleEnd::endOfFile;
    } else if (reader.block[reader.position] == endOfFile) {
        reader.end = ScheduleEnd::ctrlZ;
        consume(reader, 1);
    }
    return reader.end != ScheduleEnd::notReached;
}

bool takeWholeLine(ScheduleReader& reader, std::string_view& line) {
    if (reader.end != ScheduleEnd::notReached || reader.position >= reader.filled) {
        return false;
    }
    const char* first = reader.block.get() + reader.position;
    const std::size_t available = reader.filled - reader.position;
    const std::size_t whole = findByteBelow(first, available, 27);
    // The byte after the line end must be in the block too: it may be the LF of a CR LF.
    if (whole + 1 >= available || whole > textLimit ||
        (first[whole] != lineFeed && first[whole] != carriageReturn)) {
        return false;
    }
    line = std::string_view(first, whole);
    std::size_t lineEnd = 1;
    if (first[whole] == carriageReturn && first[whole + 1] == lineFeed) {
        lineEnd = 2;
    }
    consume(reader, whole + lineEnd);
    return true;
}

bool readScheduleLine(ScheduleReader& reader, std::string& line, DroppedNuls* nuls) {
    line.clear();
    if (nuls != nullptr) {
        *nuls = {};
    }
    if (atScheduleEnd(reader)) {
        return false;
    }
    std::string_view whole;
    if (takeWholeLine(reader, whole)) {
        line.assign(whole);
        return true;
    }
    std::size_t lineBytes = 0; // the line's bytes so far, its dropped NUL bytes too
    for (;;) {
        if (!fillBlock(reader)) {
            reader.end = ScheduleEnd::endOfFile; // the last line needs no line end
            return true;
        }
        const char* data = reader.block.get();
        std::size_t stop = findStopByte(data, reader.position, reader.filled);
        std::size_t length = stop - reader.position;
        if (length > textLimit - line.size()) {
            raiseFatalError(ErrorCode::invalidCall, FailPlace::scheduleLineTooLong);
        }
        lineBytes += length + (stop < reader.filled && data[stop] == nul ? 1 : 0);
        if (lineBytes > scheduleLineByteLimit) {
            raiseFatalError(ErrorCode::invalidCall, FailPlace::scheduleLineTooLong);
        }
        line.append(data + reader.position, length);
        consume(reader, length);
        if (stop == reader.filled) {
            continue;
        }
        char c = data[stop];
        consume(reader, 1);
        switch (c) {
        case nul:
            // A line of nothing but NUL bytes costs no text and no time slot: only the
            // stop request ends it before its limit.
            if (stopRequest() != 0) {
                throw RunStopped{stopRequest()};
            }
            if (nuls != nullptr && nuls->count++ == 0) {
                nuls->firstColumn = line.size() + 1;
            }
            continue;
        case endOfFile:
            reader.end = ScheduleEnd::ctrlZ;
            return true;
        case lineFeed:
            return true;
        default: // carriage return; a LF right after it belongs to the same line end
            if (fillBlock(reader) && reader.block[reader.position] == lineFeed) {
                consume(reader, 1);
            }
            return true;
        }
    }
}

std::uint64_t consumedBytes(const ScheduleReader& reader) {
    return reader.blockStart + reader.position;
}

void closeScheduleFile(ScheduleReader& reader) {
    if (reader.fd >= 0) {
        ::close(reader.fd);
        reader.fd = -1;
    }
}

} // namespace nordfalk
