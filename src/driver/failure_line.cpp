#include "driver/failure_line.hpp"

#include "calendar/placeholders.hpp"
#include "common/stop_request.hpp"
#include "common/text.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nordfalk {

namespace {

// Appends what snprintf wrote into `text`, no more than it holds.
std::size_t appendWritten(const char* text, int written, std::size_t capacity, char* out,
                          std::size_t used, std::size_t size) {
    if (written <= 0) {
        return used;
    }
    std::size_t length = static_cast<std::size_t>(written) < capacity
                             ? static_cast<std::size_t>(written)
                             : capacity - 1;
    return appendWithin(std::string_view(text, length), out, used, size);
}

// What the run was doing, in the words of the step table of the manual.
int writeStep(const FatalError& error, char* words, std::size_t size) {
    unsigned long long line = static_cast<unsigned long long>(error.lineNumber);
    switch (error.place) {
    case FailPlace::scheduleOpen:
        return std::snprintf(words, size, "opening nordfalk.cfg");
    case FailPlace::scheduleRead:
        return std::snprintf(words, size, "reading nordfalk.cfg");
    case FailPlace::scheduleLineTooLong:
        return std::snprintf(words, size, "a schedule line longer than %s characters",
                             groupedDigits(textLimit).text);
    case FailPlace::timeSlotTooShort:
        return std::snprintf(words, size, "a keyword line too short to hold a time slot");
    case FailPlace::expansionTooLong:
        return std::snprintf(words, size, "the expanded text past %s characters",
                             groupedDigits(expandedTextLimit).text);
    case FailPlace::importOpen:
        return std::snprintf(words, size, "creating nordfalk.imp");
    case FailPlace::importWrite:
        return std::snprintf(words, size, "writing or closing nordfalk.imp");
    case FailPlace::importLineTooLong:
        return std::snprintf(words, size, "an import line past %s characters",
                             groupedDigits(textLimit).text);
    case FailPlace::sendLineOpen:
        return std::snprintf(words, size, "creating nf_%llu.s01", line);
    case FailPlace::sendLineWrite:
        return std::snprintf(words, size, "writing or closing nf_%llu.s01", line);
    case FailPlace::signatureOpen:
        return std::snprintf(words, size, "creating nf_%llu.s03", line);
    case FailPlace::signatureWrite:
        return std::snprintf(words, size, "writing or closing nf_%llu.s03", line);
    case FailPlace::directoryLock:
        return std::snprintf(words, size, "locking the directory");
    case FailPlace::filesSync:
        return std::snprintf(words, size, "writing the run's files out to the disk");
    case FailPlace::pieceRename:
        return std::snprintf(words, size, "putting the message pieces in place");
    case FailPlace::importRename:
        return std::snprintf(words, size, "putting nordfalk.imp in place");
    case FailPlace::directorySync:
        return std::snprintf(words, size, "writing the directory out to the disk");
    case FailPlace::memory:
        return std::snprintf(words, size, "out of memory");
    case FailPlace::unknown:
        break;
    }
    return std::snprintf(words, size, "an unnamed step");
}

// The system's words for the refusal. A lock of another program shows as EWOULDBLOCK,
// whose words ("Resource temporarily unavailable") would send a sysop looking for a lack
// of memory or handles instead of for the program that holds the file.
const char* systemReason(const FatalError& error) {
    if (error.code == ErrorCode::accessDenied &&
        (error.systemError == EWOULDBLOCK || error.systemError == EAGAIN)) {
        return "another program holds a lock on it";
    }
    const char* words = ::strerrordesc_np(error.systemError);
    return words != nullptr ? words : "an unknown error of the system";
}

// "; nordfalk.imp belongs to root; this run is mailbox; as root: chown mailbox nordfalk.imp"
// and the like, where another account owns what was refused or the owner may not write.
int writeOwnership(const FatalError& error, const FileOwnership& ownership, const char* file,
                   char* words, std::size_t size) {
    if (!refusedAccess(error) || !ownership.known) {
        return 0;
    }
    const char* owner = ownership.owner.text;
    const char* run = ownership.run.text;
    if (!ownership.sameAccount && ownership.ofDirectory) {
        return std::snprintf(words, size,
                             "; the directory %s belongs to %s; this run is %s; run it as that "
                             "account: runuser -u %s -- nordfalk",
                             ownership.directory, owner, run, owner);
    }
    if (!ownership.sameAccount) {
        return std::snprintf(words, size,
                             "; %s belongs to %s; this run is %s; as root: chown %s %s", file,
                             owner, run, run, file);
    }
    if (!ownership.ownerCanWrite) {
        return ownership.ofDirectory
                   ? std::snprintf(words, size,
                                   "; the directory %s is read-only for its owner %s: chmod u+w %s",
                                   ownership.directory, owner, ownership.directory)
                   : std::snprintf(words, size, "; %s is read-only for its owner %s: chmod u+w %s",
                                   file, owner, file);
    }
    return 0;
}

// A hint where the reason alone does not say what to do.
const char* limitHint(int systemError) {
    switch (systemError) {
    case EMFILE:
    case ENFILE:
        return "; more open files must be allowed (ulimit -n, or LimitNOFILE= of the service)";
    case EFBIG:
        return "; a limit on the size of files stops it (ulimit -f, or LimitFSIZE= of the service)";
    default:
        return "";
    }
}

} // namespace

bool refusedAccess(const FatalError& error) {
    return error.systemError == EACCES || error.systemError == EPERM;
}

void failingFileName(const FatalError& error, char* name, std::size_t size) {
    unsigned long long line = static_cast<unsigned long long>(error.lineNumber);
    switch (error.place) {
    case FailPlace::scheduleOpen:
    case FailPlace::scheduleRead:
        std::snprintf(name, size, "nordfalk.cfg");
        return;
    case FailPlace::importOpen:
    case FailPlace::importWrite:
        std::snprintf(name, size, "nordfalk.imp");
        return;
    case FailPlace::sendLineOpen:
    case FailPlace::sendLineWrite:
        std::snprintf(name, size, "nf_%llu.s01", line);
        return;
    case FailPlace::signatureOpen:
    case FailPlace::signatureWrite:
        std::snprintf(name, size, "nf_%llu.s03", line);
        return;
    default:
        if (size > 0) {
            name[0] = '\0';
        }
        return;
    }
}

FailureLine failureLine(const FatalError& error, Charset charset, bool journal,
                        const FileOwnership& ownership) {
    FailureLine line{};
    const std::size_t size = sizeof line.bytes;
    std::size_t used = appendWithin(journal ? "<3>nordfalk: " : "nordfalk: ", line.bytes, 0, size);
    used = appendInCharset(errorMessage(error.code), charset, line.bytes, used, size);
    char tail[4608];
    // Line 0 is the time before the first line was read: opening the schedule or creating
    // the import file.
    int n = error.lineNumber == 0
                ? std::snprintf(tail, sizeof tail, " (error %d) before the first schedule line: ",
                                static_cast<int>(error.code))
                : std::snprintf(tail, sizeof tail,
                                " (error %d) at schedule line %llu: ", static_cast<int>(error.code),
                                static_cast<unsigned long long>(error.lineNumber));
    used = appendWritten(tail, n, sizeof tail, line.bytes, used, size);
    n = writeStep(error, tail, sizeof tail);
    used = appendWritten(tail, n, sizeof tail, line.bytes, used, size);
    if (error.systemError != 0) {
        used = appendWithin(": ", line.bytes, used, size);
        used = appendWithin(systemReason(error), line.bytes, used, size);
        char file[32];
        failingFileName(error, file, sizeof file);
        n = writeOwnership(error, ownership, file, tail, sizeof tail);
        used = appendWritten(tail, n, sizeof tail, line.bytes, used, size);
        used = appendWithin(limitHint(error.systemError), line.bytes, used, size);
    }
    if (error.lineTorn) {
        used = appendWithin("; the last line written there is cut and could not be taken back",
                            line.bytes, used, size);
    }
    used = appendWithin("\n", line.bytes, used, size);
    line.size = used;
    return line;
}

FailureLine stopLine(int signal, std::uint64_t linesHandled, bool journal) {
    FailureLine line{};
    const std::size_t size = sizeof line.bytes;
    std::size_t used = appendWithin(journal ? "<4>nordfalk: stopped by " : "nordfalk: stopped by ",
                                    line.bytes, 0, size);
    used = appendWithin(stopSignalName(signal), line.bytes, used, size);
    char tail[160];
    int n = linesHandled == 0
                ? std::snprintf(tail, sizeof tail,
                                " before the first schedule line; no entry was handled\n")
                : std::snprintf(tail, sizeof tail,
                                " after schedule line %llu; the lines after it were not handled\n",
                                static_cast<unsigned long long>(linesHandled));
    used = appendWritten(tail, n, sizeof tail, line.bytes, used, size);
    line.size = used;
    return line;
}

} // namespace nordfalk
