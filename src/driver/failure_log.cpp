// The platform edge of a failure: which descriptor the failure line goes to, and the
// locale's character set it is written in.
#include "driver/failure_log.hpp"

#include "common/write_buffer.hpp"
#include "driver/failure_line.hpp"

#include <charconv>
#include <clocale>
#include <cstdlib>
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

void writeFailureLine(const FailureLog& log, const FatalError& error,
                      const std::string& directory) {
    if (log.fd < 0) {
        return;
    }
    // Who owns what matters only where the system refused access.
    FileOwnership ownership;
    if (refusedAccess(error)) {
        char file[32];
        failingFileName(error, file, sizeof file);
        ownership = lookUpOwnership(file, directory);
    }
    FailureLine line = failureLine(error, localeCharset(), log.journal, ownership);
    writeLogLine(log.fd, line);
}

void writeStopLine(const FailureLog& log, int signal, std::uint64_t linesHandled) {
    if (log.stopFd < 0) {
        return;
    }
    writeLogLine(log.stopFd, stopLine(signal, linesHandled, log.journal));
}

} // namespace nordfalk
