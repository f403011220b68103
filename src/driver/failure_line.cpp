#include "driver/failure_line.hpp"

#include "calendar/placeholders.hpp"
#include "common/schedule_reader.hpp"
#include "common/stop_request.hpp"
#include "common/text.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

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

// The limits a step's words may name, by the name they have there.
struct NamedLimit {
    std::string_view name;
    std::uint64_t value;
};
constexpr NamedLimit namedLimits[] = {
    {"{textLimit}", textLimit},
    {"{expandedTextLimit}", expandedTextLimit},
    {"{lineByteLimit}", scheduleLineByteLimit},
};

// The file of a row for schedule line `line`: <n> becomes the line's number, or stays.
std::size_t appendFile(std::string_view pattern, std::uint64_t line, bool keepPattern, char* out,
                       std::size_t used, std::size_t size) {
    constexpr std::string_view lineMark = "<n>";
    std::size_t mark = pattern.find(lineMark);
    if (mark == std::string_view::npos || keepPattern) {
        return appendWithin(pattern, out, used, size);
    }
    used = appendWithin(pattern.substr(0, mark), out, used, size);
    char digits[24];
    int n = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(line));
    used = appendWritten(digits, n, sizeof digits, out, used, size);
    return appendWithin(pattern.substr(mark + lineMark.size()), out, used, size);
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

// "u+r", "u+wx": the owner's bits that are missing.
void permissionWords(mode_t lacks, char* words) {
    std::size_t n = 0;
    words[n++] = 'u';
    words[n++] = '+';
    if ((lacks & S_IRUSR) != 0) {
        words[n++] = 'r';
    }
    if ((lacks & S_IWUSR) != 0) {
        words[n++] = 'w';
    }
    if ((lacks & S_IXUSR) != 0) {
        words[n++] = 'x';
    }
    words[n] = '\0';
}

// What the owner cannot do that the step needs, in words.
const char* lackWords(mode_t lacks, bool ofDirectory) {
    if (!ofDirectory) {
        return (lacks & S_IRUSR) != 0 ? "not readable" : "read-only";
    }
    if ((lacks & S_IWUSR) != 0 && (lacks & S_IXUSR) != 0) {
        return "neither writable nor searchable";
    }
    return (lacks & S_IWUSR) != 0 ? "read-only" : "not searchable";
}

// What stands at the refused name and how to mend it, where the system refused access:
// "; nordfalk.imp belongs to root; this run is mailbox; as root: chown mailbox
// nordfalk.imp" and the like. A link is named as one with its target, and nothing is
// offered that would act on what it points to: removing the link itself is the one mend.
int writeOwnership(const FatalError& error, const FileOwnership& ownership, const char* file,
                   char* words, std::size_t size) {
    if (!refusedAccess(error) || !ownership.known) {
        return 0;
    }
    const char* owner = ownership.owner.text;
    const char* run = ownership.run.text;
    if (ownership.isLink) {
        return std::snprintf(words, size,
                             "; %s is a symbolic link to %s, owned by %s; nothing is advised that "
                             "would act on what it points to: if the link does not belong there, "
                             "remove the link itself: rm %s",
                             file, ownership.linkTarget, owner, file);
    }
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
    if (ownership.ownerLacks != 0) {
        char mend[8];
        permissionWords(ownership.ownerLacks, mend);
        const char* lacks = lackWords(ownership.ownerLacks, ownership.ofDirectory);
        return ownership.ofDirectory
                   ? std::snprintf(words, size,
                                   "; the directory %s is %s for its owner %s: chmod %s %s",
                                   ownership.directory, lacks, owner, mend, ownership.directory)
                   : std::snprintf(words, size, "; %s is %s for its owner %s: chmod %s %s", file,
                                   lacks, owner, mend, file);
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

// What a run that ended before schedule line `firstLost` lost of its minute, for good: the
// next run works with the next minute. Nothing when the minute is not known.
std::size_t appendLost(const RunMinute& minute, std::uint64_t firstLost, char* out,
                       std::size_t used, std::size_t size) {
    if (minute.text[0] == '\0') {
        return used;
    }
    char words[256];
    int n =
        firstLost <= 1
            ? std::snprintf(words, sizeof words, "; lost for good: every entry of %s", minute.text)
            : std::snprintf(words, sizeof words,
                            "; lost for good: the entries of %s from schedule line %llu on",
                            minute.text, static_cast<unsigned long long>(firstLost));
    used = appendWritten(words, n, sizeof words, out, used, size);
    n = std::snprintf(words, sizeof words,
                      "; what they would have written: nordfalk-check --at '%s'", minute.text);
    return appendWritten(words, n, sizeof words, out, used, size);
}

} // namespace

bool refusedAccess(const FatalError& error) {
    return error.systemError == EACCES || error.systemError == EPERM;
}

void failingFileName(const FatalError& error, char* name, std::size_t size) {
    const FailPlaceRow* row = failPlaceRow(error.place);
    std::size_t used =
        row == nullptr ? 0 : appendFile(row->file, error.lineNumber, false, name, 0, size);
    if (size > 0) {
        name[used < size ? used : size - 1] = '\0';
    }
}

std::size_t writeStepWords(FailPlace place, std::uint64_t line, bool quoted, char* words,
                           std::size_t size) {
    const FailPlaceRow* row = failPlaceRow(place);
    if (row == nullptr || size == 0) {
        return 0;
    }
    constexpr std::string_view fileMark = "{file}";
    std::string_view rest = row->words;
    std::size_t used = 0;
    while (!rest.empty()) {
        std::size_t brace = rest.find('{');
        used = appendWithin(rest.substr(0, brace), words, used, size);
        if (brace == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(brace);
        std::size_t close = rest.find('}');
        std::string_view name = rest.substr(0, close + 1);
        if (name == fileMark) {
            used = appendWithin(quoted ? "`" : "", words, used, size);
            used = appendFile(row->file, line, quoted, words, used, size);
            used = appendWithin(quoted ? "`" : "", words, used, size);
        }
        for (const NamedLimit& limit : namedLimits) {
            if (name == limit.name) {
                used = appendWithin(groupedDigits(limit.value).text, words, used, size);
            }
        }
        rest.remove_prefix(name.size());
    }
    words[used < size ? used : size - 1] = '\0';
    return used;
}

FailureLine failureLine(const FatalError& error, Charset charset, bool journal,
                        const FileOwnership& ownership, const RunMinute& minute) {
    FailureLine line{};
    const std::size_t size = sizeof line.bytes;
    std::size_t used = appendWithin(journal ? "<3>nordfalk: " : "nordfalk: ", line.bytes, 0, size);
    used = appendInCharset(errorMessage(error.code), charset, line.bytes, used, size);
    char tail[8448];
    // Line 0 is the time before the first line was read: opening the schedule or creating
    // the import file.
    int n = error.lineNumber == 0
                ? std::snprintf(tail, sizeof tail, " (error %d) before the first schedule line: ",
                                static_cast<int>(error.code))
                : std::snprintf(tail, sizeof tail,
                                " (error %d) at schedule line %llu: ", static_cast<int>(error.code),
                                static_cast<unsigned long long>(error.lineNumber));
    used = appendWritten(tail, n, sizeof tail, line.bytes, used, size);
    if (writeStepWords(error.place, error.lineNumber, false, tail, sizeof tail) == 0) {
        std::snprintf(tail, sizeof tail, "an unnamed step");
    }
    used = appendWithin(tail, line.bytes, used, size);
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
    // The failing line is not handled either: the next run works with the next minute.
    used = appendLost(minute, error.lineNumber, line.bytes, used, size);
    used = appendWithin("\n", line.bytes, used, size);
    line.size = used;
    return line;
}

FailureLine stopLine(int signal, std::uint64_t linesHandled, bool journal,
                     const RunMinute& minute) {
    FailureLine line{};
    const std::size_t size = sizeof line.bytes;
    std::size_t used = appendWithin(journal ? "<4>nordfalk: stopped by " : "nordfalk: stopped by ",
                                    line.bytes, 0, size);
    used = appendWithin(stopSignalName(signal), line.bytes, used, size);
    char tail[160];
    int n = linesHandled == 0
                ? std::snprintf(tail, sizeof tail,
                                " before the first schedule line; no entry was handled")
                : std::snprintf(tail, sizeof tail,
                                " after schedule line %llu; the lines after it were not handled",
                                static_cast<unsigned long long>(linesHandled));
    used = appendWritten(tail, n, sizeof tail, line.bytes, used, size);
    used = appendLost(minute, linesHandled + 1, line.bytes, used, size);
    used = appendWithin("\n", line.bytes, used, size);
    line.size = used;
    return line;
}

} // namespace nordfalk
