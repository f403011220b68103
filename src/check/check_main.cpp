// nordfalk-check: lints a schedule, explains when each entry fires, or previews a run at
// any time, using the program's own reader, splitter, matcher and run.
#include "check/day_view.hpp"
#include "check/diagnostics.hpp"
#include "check/exit_status.hpp"
#include "check/explain.hpp"
#include "check/lint.hpp"
#include "check/local_time.hpp"
#include "check/preview.hpp"
#include "check/run_access.hpp"
#include "check/time_zone.hpp"
#include "common/console.hpp"
#include "common/fatal_error.hpp"
#include "common/nearest_second.hpp"
#include "common/program_identity.hpp"
#include "common/text.hpp"
#include "common/write_buffer.hpp"
#include "driver/clock_reading.hpp"
#include "driver/failure_log.hpp"
#include "driver/run_schedule.hpp"
#include "driver/standard_descriptors.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace nordfalk;

// What names standard input as FILE.
constexpr std::string_view standardInputArgument = "-";

constexpr std::string_view helpBeforeNext =
    "Usage: nordfalk-check [OPTIONS] [FILE]\n"
    "Check a NordFalk schedule (FILE, by default nordfalk.cfg in the current directory; - is\n"
    "standard input).\n"
    "\n"
    "Without options, lint the schedule: print one line FILE:LINE:COLUMN: error|warning|note:\n"
    "message per finding, then a summary. Columns count the line as a run reads it (NUL bytes\n"
    "dropped, runs of blanks and @ shrunk). Errors stop a run; warnings mark lines that never\n"
    "do what they seem to; notes mark what a run drops or leaves empty. Schedule text is\n"
    "shown in the locale's character set.\n"
    "\n"
    "  --strict        exit with status 1 on warnings too\n"
    "  --explain       for every entry, the slot in words and the next time it fires, with\n"
    "                  its offset from UTC on a day the clock changes\n";
// Then "  --next N ..." with the most it lists.
constexpr std::string_view helpAfterNext =
    "  --day [DATE]    the day's minutes at a glance (today, or DATE as 'YYYY-MM-DD' or\n"
    "                  'DD.MM.YYYY'): a row an hour, a cell a minute marked with how many\n"
    "                  entries fire (. none, 1-9, + more, ! a run stops), then each entry's\n"
    "                  times that day\n"
    "  --at TIME       preview: do exactly what a run at TIME would do, in a private scratch\n"
    "                  directory, and print its console output and every file it writes,\n"
    "                  each after a line ==> NAME <==; with --explain, count from TIME\n"
    "                  TIME is local: 'YYYY-MM-DD HH:MM[:SS]' or 'DD.MM.YYYY HH:MM[:SS]',\n"
    "                  or now; a time the clock skips is refused, one it shows twice is\n"
    "                  taken the first time, unless its offset from UTC follows it:\n"
    "                  '2026-10-25 02:30 UTC+01:00' is the second 02:30 in Berlin\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "Nothing is ever written into the current directory.\n"
    "Exit status: lint 0 without errors, 1 with errors (or warnings, with --strict);\n"
    "--explain and --day 0; preview the exit status of the run; 2 for a usage error, a\n"
    "FILE that cannot be read, output that cannot be written, or a scratch directory\n"
    "(under TMPDIR, else /tmp) that cannot be made or written or that the previewed run\n"
    "finds full.\n";

std::string helpText() {
    return std::string(helpBeforeNext) +
           "  --next N        with --explain, the next N times (1 to " +
           digitText(mostFiringsListed) + ")\n" + std::string(helpAfterNext);
}

struct CheckOptions {
    bool strict = false;
    bool explain = false;
    std::size_t firings = 1; // --next
    bool firingsGiven = false;
    bool day = false;
    std::optional<ClockReading> dayDate;    // the date of --day; today when it is left out
    std::optional<ClockReading> at;         // the local time of --at
    std::int64_t atInstant = 0;             // the instant it stands for
    std::string file{scheduleFileName};     // where the schedule is read
    std::string fileName{scheduleFileName}; // what the checker calls it
    bool fileGiven = false;
};

void printError(std::string_view message) {
    Console err;
    err.fd = 2;
    writeConsoleBytes(err, "nordfalk-check: ");
    writeConsoleBytes(err, message);
    writeConsoleBytes(err, "\n");
    flushConsole(err);
}

int usageError(std::string_view message) {
    printError(std::string(message) + "\nTry 'nordfalk-check --help' for more information.");
    return checkStatusUsage;
}

std::string outputFailure(int error) {
    return std::string("cannot write to standard output: ") +
           (error != 0 ? std::strerror(error) : "the write was cut short");
}

// Help and version are the answer the caller asked for: one that cannot be written is a
// failure, not a silent success.
int answer(std::string_view text) {
    if (int error = writeAnswer(text); error != 0) {
        printError(outputFailure(error));
        return checkStatusUsage;
    }
    return checkStatusClean;
}

// Every mode's output is the answer asked for: one that cannot be written is a failure,
// whatever the mode would have said.
int answered(Console& out, int status) {
    flushConsole(out);
    if (out.broken) {
        printError(outputFailure(out.failure));
        return checkStatusUsage;
    }
    return status;
}

// The directory a file named on the command line lies in, as a sysop would look for it.
std::string directoryOf(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    if (slash != std::string::npos) {
        return slash == 0 ? "/" : file.substr(0, slash);
    }
    char here[4096];
    return ::getcwd(here, sizeof here) != nullptr ? here : ".";
}

std::string unreadableReason(const FatalError& error, const std::string& file) {
    switch (error.code) {
    case ErrorCode::fileNotFound:
        return std::string(std::strerror(error.systemError != 0 ? error.systemError : ENOENT)) +
               " (in the directory " + directoryOf(file) + ")";
    case ErrorCode::accessDenied:
        return "locked by another program";
    case ErrorCode::outOfStringSpace:
        return "out of memory";
    default:
        return "cannot be read (a directory, access refused, or a read error)";
    }
}

// Standard input as a schedule: read to its end into a file of memory, which every mode
// then reads as it reads a file, from its start and as often as it needs. Returns the
// file's path, or the empty text when standard input cannot be read or held, with the
// reason in `problem`.
std::string holdStandardInput(std::string& problem) {
    const int held = ::memfd_create("nordfalk-check-schedule", MFD_CLOEXEC);
    if (held < 0) {
        problem = std::string("cannot hold standard input: ") + std::strerror(errno);
        return {};
    }
    std::string block(std::size_t{64} * 1024, '\0');
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, block.data(), block.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            problem = std::string("cannot read standard input: ") + std::strerror(errno);
            return {};
        }
        if (n == 0) {
            break;
        }
        const WriteResult written = writeEverything(
            held, std::string_view(block.data(), static_cast<std::size_t>(n)), OnStop::finish);
        if (written.error != 0) {
            problem = std::string("cannot hold standard input: ") + std::strerror(written.error);
            return {};
        }
    }
    return "/proc/self/fd/" + std::to_string(held);
}

// The second a run started now would work with: the clock's one reading, rounded to the
// nearest second, so that at 14:05:59.60 an entry for 14:06 fires now and one for 14:05 not.
std::int64_t nowAsARunSeesIt() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return roundToNearestSecond(static_cast<std::int64_t>(now.tv_sec), now.tv_nsec);
}

// A TZ the C library cannot read is taken as UTC without a word, by the checker and by
// every run: a sysop who typed "Europe/Berln" would see each entry fire an hour or two off.
// Says so on standard error; returns whether it did.
bool warnOfUnknownTimeZone() {
    const char* tz = std::getenv("TZ");
    const char* zoneDirectory = std::getenv("TZDIR");
    const std::string directory =
        zoneDirectory != nullptr && *zoneDirectory != '\0' ? zoneDirectory : "/usr/share/zoneinfo";
    if (tz == nullptr || timeZoneKnown(tz, directory)) {
        return false;
    }
    printError(std::string("warning: TZ '") + tz + "' names no time zone this system knows (no " +
               "zone file in " + directory + ", no rule such as 'CET-1CEST,M3.5.0,M10.5.0/3'): " +
               "times here are UTC, and so are a run's");
    return true;
}

// Colour only for a person at a terminal who has not asked for none; the chart reads the
// same without it.
bool colourWanted() {
    return ::isatty(STDOUT_FILENO) == 1 && std::getenv("NO_COLOR") == nullptr;
}

int runCheck(const CheckOptions& options) {
    Console out;
    const bool unknownTimeZone = warnOfUnknownTimeZone();
    try {
        if (options.day) {
            ClockReading date =
                options.dayDate ? *options.dayDate : clockReadingAt(nowAsARunSeesIt(), 0);
            showDay(options.file, date, shownCharsetNamed(localeCodeset()), colourWanted(), out);
            return answered(out, checkStatusClean);
        }
        if (options.explain) {
            std::int64_t reference = options.at ? options.atInstant : nowAsARunSeesIt();
            explainSchedule(options.file, reference, options.firings,
                            shownCharsetNamed(localeCodeset()), out);
            return answered(out, checkStatusClean);
        }
        if (options.at) {
            ClockReading reading = clockReadingAt(options.atInstant, 0);
            reading.freeBytes = readFreeMemory();
            return answered(out, previewRun(options.file, reading, out, standardErrorLog()));
        }
        Diagnostics diagnostics;
        diagnostics.out = &out;
        diagnostics.fileName = options.fileName;
        diagnostics.charset = shownCharsetNamed(localeCodeset());
        diagnostics.warnings = unknownTimeZone ? 1 : 0;
        lintSchedule(options.file, diagnostics);
        lintRunAccess(options.file, diagnostics);
        writeConsoleBytes(out, summaryLine(diagnostics) + "\n");
        bool failed = diagnostics.errors > 0 || (options.strict && diagnostics.warnings > 0);
        return answered(out, failed ? checkStatusFindings : checkStatusClean);
    } catch (const FatalError& error) {
        flushConsole(out);
        printError(options.fileName + ": " + unreadableReason(error, options.file));
        return checkStatusUsage;
    } catch (const ScratchUnusable& scratch) {
        flushConsole(out);
        printError(scratch.problem +
                   (scratch.roomInTmpdirHelps
                        ? "; set TMPDIR to a directory with room that you can write to"
                        : ""));
        return checkStatusUsage;
    } catch (const std::bad_alloc&) {
        flushConsole(out);
        printError("out of memory");
        return checkStatusUsage;
    }
}

// The offsets from UTC at which the clock shows a local time, in words.
std::string offsetsInWords(const std::vector<std::int64_t>& instants) {
    std::string words = utcOffsetText(utcOffsetAt(instants.front()));
    for (std::size_t i = 1; i < instants.size(); ++i) {
        words += (i + 1 == instants.size() ? " and again at " : ", at ") +
                 utcOffsetText(utcOffsetAt(instants[i]));
    }
    return words;
}

// Pins --at to one instant: a time the clock skips is no time; one it shows twice is the
// one at the offset given with it, else the first, as a clock that starts counting from
// before the change reaches it first.
bool pinInstant(CheckOptions& options, std::string_view given,
                std::optional<std::int64_t> utcOffset) {
    std::vector<std::int64_t> instants = instantsOf(*options.at);
    // Built by appending: g++ 12 at -O3 takes "'" + a temporary for an overlapping copy
    // (-Wrestrict) and stops the optimised build.
    std::string quotedTime = "'";
    quotedTime += given;
    quotedTime += '\'';
    if (instants.empty()) {
        usageError(quotedTime + " is no local time: " + clockJumpInWords(*options.at));
        return false;
    }
    if (utcOffset) {
        for (std::int64_t instant : instants) {
            if (utcOffsetAt(instant) == *utcOffset) {
                options.atInstant = instant;
                return true;
            }
        }
        usageError(quotedTime + " is no local time: the clock shows " +
                   std::string(given.substr(0, given.rfind(' '))) + " at " +
                   offsetsInWords(instants) + " only");
        return false;
    }
    if (instants.size() > 1) {
        const std::string local(given);
        printError(quotedTime + " comes twice in local time, at " + offsetsInWords(instants) +
                   ": taking the first; '" + local + " " +
                   utcOffsetText(utcOffsetAt(instants.back())) + "' names the second");
    }
    options.atInstant = instants.front();
    return true;
}

// The count of --next: 1 to the most that is listed.
std::optional<std::size_t> parseFirings(std::string_view text) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t count = 0;
    for (char digit : text) {
        count = count * 10 + static_cast<std::size_t>(digit - '0');
    }
    if (count < 1 || count > mostFiringsListed) {
        return std::nullopt;
    }
    return count;
}

// Whether `arg` is the option `name`, given alone ("--at") or with its value ("--at=...").
bool isOptionWithValue(std::string_view arg, std::string_view name) {
    return arg == name ||
           (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

} // namespace

int main(int argc, char** argv) {
    if (!fillClosedStandardDescriptors()) {
        printError("cannot open /dev/null for a closed standard descriptor");
        return checkStatusUsage;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // A file size limit shows as a failing write, reported like any other, not as a kill.
    std::signal(SIGXFSZ, SIG_IGN);
    CheckOptions options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // An option's value, after "=" or as the next argument.
        auto valueOf = [&](std::string_view name) -> std::optional<std::string_view> {
            if (arg.size() > name.size()) {
                return arg.substr(name.size() + 1);
            }
            if (i + 1 == argc) {
                return std::nullopt;
            }
            return std::string_view(argv[++i]);
        };
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            return answer(helpText());
        } else if (!optionsEnded && (arg == "--version" || arg == "-V")) {
            return answer(std::string("nordfalk-check ") + std::string(programVersion) + "\n");
        } else if (!optionsEnded && arg == "--strict") {
            options.strict = true;
        } else if (!optionsEnded && arg == "--explain") {
            options.explain = true;
        } else if (!optionsEnded && isOptionWithValue(arg, "--next")) {
            std::optional<std::string_view> value = valueOf("--next");
            if (!value) {
                return usageError("option '--next' needs a count");
            }
            std::optional<std::size_t> firings = parseFirings(*value);
            if (!firings) {
                return usageError("'" + std::string(*value) +
                                  "' is no count for --next: use 1 to " +
                                  digitText(mostFiringsListed));
            }
            options.firings = *firings;
            options.firingsGiven = true;
        } else if (!optionsEnded && arg == "--day") {
            options.day = true;
            // The date is optional: a next argument of the shape of a date is it.
            if (i + 1 < argc && hasDateShape(argv[i + 1])) {
                options.dayDate = parseLocalDate(argv[++i]);
                if (!options.dayDate) {
                    return usageError("'" + std::string(argv[i]) +
                                      "' is no date: use 'YYYY-MM-DD' or 'DD.MM.YYYY'");
                }
            }
        } else if (!optionsEnded && isOptionWithValue(arg, "--at")) {
            std::optional<std::string_view> value = valueOf("--at");
            if (!value) {
                return usageError("option '--at' needs a time");
            }
            if (*value == "now") {
                // The minute a run started now would fire: a look at the live directory's
                // next run without touching it.
                options.atInstant = nowAsARunSeesIt();
                options.at = clockReadingAt(options.atInstant, 0);
                continue;
            }
            std::optional<GivenLocalTime> given = parseGivenLocalTime(*value);
            if (!given) {
                return usageError("'" + std::string(*value) +
                                  "' is no time: use 'YYYY-MM-DD HH:MM[:SS]' or "
                                  "'DD.MM.YYYY HH:MM[:SS]', each optionally followed by "
                                  "' UTC+HH:MM', or 'now'");
            }
            options.at = given->reading;
            if (!pinInstant(options, *value, given->utcOffset)) {
                return checkStatusUsage;
            }
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option '" + std::string(arg) + "'");
        } else if (options.fileGiven) {
            return usageError("only one FILE can be checked at a time");
        } else {
            options.file = std::string(arg);
            options.fileName = options.file;
            options.fileGiven = true;
        }
    }
    if (options.day && (options.explain || options.at)) {
        return usageError("--day cannot be combined with --explain or --at");
    }
    if (options.firingsGiven && !options.explain) {
        return usageError("--next goes with --explain");
    }
    if (options.fileGiven && options.file == standardInputArgument) {
        std::string problem;
        options.file = holdStandardInput(problem);
        options.fileName = standardInputName;
        if (options.file.empty()) {
            printError(problem);
            return checkStatusUsage;
        }
    }
    return runCheck(options);
}
