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
#include <unistd.h>

namespace {

using namespace nordfalk;

constexpr std::string_view helpText =
    "Usage: nordfalk-check [OPTIONS] [FILE]\n"
    "Check a NordFalk schedule (FILE, by default nordfalk.cfg in the current directory).\n"
    "\n"
    "Without options, lint the schedule: print one line FILE:LINE:COLUMN: error|warning|note:\n"
    "message per finding, then a summary. Columns count the line as a run reads it (NUL bytes\n"
    "dropped, runs of blanks and @ shrunk). Errors stop a run; warnings mark lines that never\n"
    "do what they seem to; notes mark what a run drops or leaves empty. Schedule text is\n"
    "shown in the locale's character set.\n"
    "\n"
    "  --strict        exit with status 1 on warnings too\n"
    "  --explain       for every entry, the slot in words and the next time it fires\n"
    "  --day [DATE]    the day's minutes at a glance (today, or DATE as 'YYYY-MM-DD' or\n"
    "                  'DD.MM.YYYY'): a row an hour, a cell a minute marked with how many\n"
    "                  entries fire (. none, 1-9, + more, ! a run stops), then each entry's\n"
    "                  times that day\n"
    "  --at TIME       preview: do exactly what a run at TIME would do, in a private scratch\n"
    "                  directory, and print its console output and every file it writes,\n"
    "                  each after a line ==> NAME <==; with --explain, count from TIME\n"
    "                  TIME is local: 'YYYY-MM-DD HH:MM[:SS]' or 'DD.MM.YYYY HH:MM[:SS]',\n"
    "                  or now; a time the clock skips is refused, one it shows twice is\n"
    "                  taken the first time\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Nothing is ever written into the current directory.\n"
    "Exit status: lint 0 without errors, 1 with errors (or warnings, with --strict);\n"
    "--explain and --day 0; preview the exit status of the run; 2 for a usage error, a\n"
    "FILE that cannot be read, or a scratch directory (under TMPDIR, else /tmp) that\n"
    "cannot be made or written or that the previewed run finds full.\n";

struct CheckOptions {
    bool strict = false;
    bool explain = false;
    bool day = false;
    std::optional<ClockReading> dayDate; // the date of --day; today when it is left out
    std::optional<ClockReading> at;      // the local time of --at
    std::int64_t atInstant = 0;          // the instant it stands for (the first, when repeated)
    std::string file{scheduleFileName};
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

// Help and version are the answer the caller asked for: one that cannot be written is a
// failure, not a silent success.
int answer(std::string_view text) {
    if (int error = writeAnswer(text); error != 0) {
        printError(std::string("cannot write to standard output: ") + std::strerror(error));
        return checkStatusUsage;
    }
    return checkStatusClean;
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
            flushConsole(out);
            return checkStatusClean;
        }
        if (options.explain) {
            std::int64_t reference = options.at ? options.atInstant : nowAsARunSeesIt();
            explainSchedule(options.file, reference, shownCharsetNamed(localeCodeset()), out);
            flushConsole(out);
            return checkStatusClean;
        }
        if (options.at) {
            ClockReading reading = clockReadingAt(options.atInstant, 0);
            reading.freeBytes = readFreeMemory();
            return previewRun(options.file, reading, out, standardErrorLog());
        }
        Diagnostics diagnostics;
        diagnostics.out = &out;
        diagnostics.fileName = options.file;
        diagnostics.charset = shownCharsetNamed(localeCodeset());
        diagnostics.warnings = unknownTimeZone ? 1 : 0;
        lintSchedule(options.file, diagnostics);
        lintRunAccess(options.file, diagnostics);
        writeConsoleBytes(out, summaryLine(diagnostics) + "\n");
        flushConsole(out);
        bool failed = diagnostics.errors > 0 || (options.strict && diagnostics.warnings > 0);
        return failed ? checkStatusFindings : checkStatusClean;
    } catch (const FatalError& error) {
        flushConsole(out);
        printError(options.file + ": " + unreadableReason(error, options.file));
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

// "UTC+02:00" for an offset of two hours.
std::string offsetText(std::int64_t offset) {
    std::int64_t minutes = (offset < 0 ? -offset : offset) / 60;
    char text[16];
    std::snprintf(text, sizeof text, "UTC%c%02d:%02d", offset < 0 ? '-' : '+',
                  static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
    return text;
}

// Pins --at to one instant: a time the clock skips is no time; one it shows twice is the
// first, as a clock that starts counting from before the change reaches it first.
bool pinInstant(CheckOptions& options, std::string_view given) {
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
    if (instants.size() > 1) {
        printError(quotedTime + " comes twice in local time, at " +
                   offsetText(utcOffsetAt(instants.front())) + " and again at " +
                   offsetText(utcOffsetAt(instants.back())) + ": taking the first");
    }
    options.atInstant = instants.front();
    return true;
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
        std::optional<std::string_view> atValue;
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--help") {
            return answer(helpText);
        } else if (!optionsEnded && arg == "--version") {
            return answer(std::string("nordfalk-check ") + std::string(programVersion) + "\n");
        } else if (!optionsEnded && arg == "--strict") {
            options.strict = true;
        } else if (!optionsEnded && arg == "--explain") {
            options.explain = true;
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
        } else if (!optionsEnded && arg == "--at") {
            if (i + 1 == argc) {
                return usageError("option '--at' needs a time");
            }
            atValue = argv[++i];
        } else if (!optionsEnded && arg.starts_with("--at=")) {
            atValue = arg.substr(5);
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option '" + std::string(arg) + "'");
        } else if (options.fileGiven) {
            return usageError("only one FILE can be checked at a time");
        } else {
            options.file = std::string(arg);
            options.fileGiven = true;
        }
        if (atValue && *atValue == "now") {
            // The minute a run started now would fire: a look at the live directory's
            // next run without touching it.
            options.atInstant = nowAsARunSeesIt();
            options.at = clockReadingAt(options.atInstant, 0);
        } else if (atValue) {
            options.at = parseLocalTime(*atValue);
            if (!options.at) {
                return usageError("'" + std::string(*atValue) +
                                  "' is no time: use 'YYYY-MM-DD HH:MM[:SS]', "
                                  "'DD.MM.YYYY HH:MM[:SS]' or 'now'");
            }
            if (!pinInstant(options, *atValue)) {
                return checkStatusUsage;
            }
        }
    }
    if (options.day && (options.explain || options.at)) {
        return usageError("--day cannot be combined with --explain or --at");
    }
    return runCheck(options);
}
