// The platform edge of a failure: which descriptor the failure line goes to, and the
// locale's character set it is written in.
#include "driver/failure_log.hpp"

#include "common/write_buffer.hpp"
#include "driver/failure_line.hpp"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk {

namespace {

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.open && b.open && a.device == b.device && a.inode == b.inode;
}

// JOURNAL_STREAM is "<device>:<inode>" in decimal.
bool namesFile(std::string_view journalStream, const FileIdentity& file) {
    std::size_t colon = journalStream.find(':');
    if (!file.open || colon == std::string_view::npos) {
        return false;
    }
    unsigned long long device = 0;
    unsigned long long inode = 0;
    const char* first = journalStream.data();
    const char* middle = first + colon;
    const char* last = first + journalStream.size();
    auto [deviceEnd, deviceError] = std::from_chars(first, middle, device);
    auto [inodeEnd, inodeError] = std::from_chars(middle + 1, last, inode);
    return deviceError == std::errc() && deviceEnd == middle && inodeError == std::errc() &&
           inodeEnd == last && device == file.device && inode == file.inode;
}

// Best effort, like the console, but not given up for a stop: the line that says so
// must get out.
void writeLogLine(int fd, const FailureLine& line) {
    (void)writeEverything(fd, std::string_view(line.bytes, line.size), OnStop::finish);
}

// The local time at `instant`, to the minute, as seconds of a clock read as if it were UTC.
std::int64_t localMinuteAt(std::int64_t instant, std::int64_t& offset) {
    std::time_t t = static_cast<std::time_t>(instant);
    std::tm local{};
    ::localtime_r(&t, &local);
    offset = local.tm_gmtoff;
    return (instant + offset) / 60;
}

// Whether the local clock shows the minute of `reading` at another offset from UTC as
// well: the hour shown twice when summer time ends. Every offset the zone takes within a
// day of it is tried; no zone changes its offset by more than that.
bool minuteComesTwice(const ClockReading& reading) {
    std::tm fields{};
    fields.tm_year = reading.year - 1900;
    fields.tm_mon = reading.month - 1;
    fields.tm_mday = reading.day;
    fields.tm_hour = reading.hour;
    fields.tm_min = reading.minute;
    const std::int64_t asUtc = ::timegm(&fields);
    const std::int64_t wallMinute = asUtc / 60;
    const std::int64_t instant = asUtc - reading.utcOffset;
    constexpr std::int64_t reach = std::int64_t{26} * 3600;
    constexpr std::int64_t step = 900;
    for (std::int64_t t = instant - reach; t <= instant + reach; t += step) {
        std::int64_t offset = 0;
        (void)localMinuteAt(t, offset);
        if (offset == reading.utcOffset) {
            continue;
        }
        std::int64_t shown = 0;
        if (localMinuteAt(asUtc - offset, shown) == wallMinute && shown == offset) {
            return true;
        }
    }
    return false;
}

} // namespace

const char* localeCodeset() {
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
        return "";
    }
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset != nullptr ? codeset : "";
}

Charset localeCharset() {
    return charsetNamed(localeCodeset());
}

FailureLog chooseFailureLog(const FileIdentity& out, const FileIdentity& err, int errFd,
                            std::string_view journalStream) {
    FailureLog log;
    if (!err.open) {
        return log;
    }
    log.stopFd = errFd;
    log.journal = namesFile(journalStream, err);
    if (log.journal || err.terminal || !sameFile(out, err)) {
        log.fd = errFd;
    }
    return log;
}

FileIdentity identityOf(int fd) {
    struct stat status {};
    FileIdentity identity;
    if (::fstat(fd, &status) == 0) {
        identity.open = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        identity.terminal = ::isatty(fd) == 1;
    }
    return identity;
}

FailureLog standardErrorLog() {
    const char* journalStream = std::getenv("JOURNAL_STREAM");
    return chooseFailureLog(identityOf(STDOUT_FILENO), identityOf(STDERR_FILENO), STDERR_FILENO,
                            journalStream != nullptr ? journalStream : "");
}

RunMinute runMinuteOf(const ClockReading& reading) {
    RunMinute minute{};
    int n = std::snprintf(minute.text, sizeof minute.text, "%04d-%02d-%02d %02d:%02d", reading.year,
                          reading.month, reading.day, reading.hour, reading.minute);
    if (n > 0 && minuteComesTwice(reading)) {
        const std::int64_t offset = reading.utcOffset < 0 ? -reading.utcOffset : reading.utcOffset;
        std::snprintf(minute.text + n, sizeof minute.text - static_cast<std::size_t>(n),
                      " UTC%c%02lld:%02lld", reading.utcOffset < 0 ? '-' : '+',
                      static_cast<long long>(offset / 3600),
                      static_cast<long long>(offset % 3600 / 60));
    }
    return minute;
}

void writeFailureLine(const FailureLog& log, const FatalError& error, const std::string& directory,
                      const ClockReading& reading) {
    if (log.fd < 0) {
        return;
    }
    // What stands at the name matters only where the system refused access to a file.
    FileOwnership ownership;
    const FailPlaceRow* row = failPlaceRow(error.place);
    if (refusedAccess(error) && row != nullptr && row->access != FileAccess::none) {
        char file[32];
        failingFileName(error, file, sizeof file);
        ownership = lookUpOwnership(file, directory, row->access);
    }
    FailureLine line =
        failureLine(error, localeCharset(), log.journal, ownership, runMinuteOf(reading));
    writeLogLine(log.fd, line);
}

void writeStopLine(const FailureLog& log, int signal, std::uint64_t linesHandled,
                   const ClockReading& reading) {
    if (log.stopFd < 0) {
        return;
    }
    writeLogLine(log.stopFd, stopLine(signal, linesHandled, log.journal, runMinuteOf(reading)));
}

} // namespace nordfalk
