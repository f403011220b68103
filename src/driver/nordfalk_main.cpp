// nordfalk: one run over nordfalk.cfg in the current directory, for the current minute.
// Words are ignored, so that whatever starts the program may pass some. An option is never
// one of them: a sysop who types "nordfalk --dry-run" in the live directory must not get a
// run that rewrites nordfalk.imp, so help and version answer alone and touch no file, and
// any other argument that begins with "-" is refused before anything is opened.
#include "driver/nordfalk_main.hpp"

#include "common/console.hpp"
#include "common/program_identity.hpp"
#include "common/write_buffer.hpp"
#include "driver/clock_reading.hpp"
#include "driver/exit_status.hpp"
#include "driver/failure_log.hpp"
#include "driver/run_directory.hpp"
#include "driver/run_schedule.hpp"
#include "driver/standard_descriptors.hpp"
#include "driver/stop_signals.hpp"

#include <csignal>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>

namespace nordfalk {

namespace {

constexpr std::string_view helpText =
    "Usage: nordfalk\n"
    "One run over the schedule nordfalk.cfg in the current directory: every entry whose time\n"
    "slot matches the current minute appends its mailbox commands to nordfalk.imp, which is\n"
    "emptied first. Start it once a minute in the mailbox system's directory (cron or a\n"
    "systemd timer), as the account that owns it. A run takes no options; words that do not\n"
    "begin with '-' are ignored, any other option is refused (exit 2). One of these alone:\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "To see what a run would do now without doing it: nordfalk-check --at now\n"
    "\n"
    "Exit status: 0 after a good run, else the error code of the report (5, 14, 53, 61, 67,\n"
    "70, 75); 2 for an option; 77 when started as root in a directory another account owns\n"
    "or can write in; 72 when /dev/null cannot be opened; a SIGTERM, SIGINT or SIGHUP stops\n"
    "the run between two lines and ends it by that signal. A failed run also writes one line\n"
    "to standard error. See nordfalk(1).\n";

void writeError(std::string_view line) {
    (void)writeEverything(STDERR_FILENO, line, OnStop::finish);
}

// Help and version are the answer the caller asked for: one that cannot be written is a
// failure, not a silent success.
int answer(std::string_view text) {
    if (int error = writeAnswer(text); error != 0) {
        writeError("nordfalk: cannot write to standard output: " +
                   std::string(std::strerror(error)) + "\n");
        return statusAnswerNotWritten;
    }
    return 0;
}

// The two options the program answers, each only as the one argument.
bool isHelp(std::string_view arg) {
    return arg == "-h" || arg == "--help";
}

bool isVersion(std::string_view arg) {
    return arg == "-V" || arg == "--version";
}

// The first argument that begins with "-", or nothing: a word passed by whatever starts
// the program is harmless, an option the program does not take is a mistake to refuse.
const char* firstOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            return argv[i];
        }
    }
    return nullptr;
}

// One line naming the option and pointing at the help; exit 2 before any file is touched.
int refuseOption(std::string_view option) {
    bool answersAlone = isHelp(option) || isVersion(option);
    std::string line = "nordfalk: ";
    line += answersAlone ? "option '" : "unknown option '";
    line += option;
    line += answersAlone ? "' must stand alone" : "'";
    line += "; a run takes no options, nothing was done. Try 'nordfalk --help'.\n";
    writeError(line);
    return statusUsage;
}

} // namespace

int reportMemoryUsedUp(const ClockReading* clock) {
    const ClockReading reading = clock != nullptr ? *clock : readPlatformClock();
    const FatalError error{ErrorCode::outOfStringSpace, FailPlace::memory};
    const FatalReport report = fatalReport(error);
    (void)writeEverything(STDOUT_FILENO, std::string_view(report.bytes, report.size),
                          OnStop::finish);
    static const std::string currentDirectory;
    writeFailureLine(standardErrorLog(), error, currentDirectory, reading);
    return static_cast<int>(error.code);
}

namespace {

int startRun(int argc, char** argv, const ClockReading* clock) {
    if (!fillClosedStandardDescriptors()) {
        writeError("nordfalk: cannot open /dev/null for a closed standard descriptor\n");
        return statusNoNullDevice;
    }
    if (argc == 2 && isHelp(argv[1])) {
        return answer(helpText);
    }
    if (argc == 2 && isVersion(argv[1])) {
        return answer("nordfalk " + std::string(programVersion) + "\n");
    }
    if (const char* option = firstOption(argc, argv); option != nullptr) {
        return refuseOption(option);
    }
    RunRefusal refusal = judgeCurrentDirectory();
    if (refusal.size > 0) {
        writeError(std::string_view(refusal.bytes, refusal.size));
        return statusRefusedAsRoot;
    }
    // A console that has gone away must not end the run before the files are written.
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit is a full disk: the write fails with EFBIG and the run reports it,
    // instead of the signal killing the run in the middle of a line.
    std::signal(SIGXFSZ, SIG_IGN);
    catchStopSignals();
    const ClockReading reading = clock != nullptr ? *clock : readPlatformClock();
    Console console;
    RunExit exit = runAndReport(reading, console, "", standardErrorLog());
    if (exit.signal != 0) {
        endBySignal(exit.signal);
    }
    return exit.status;
}

} // namespace

int nordfalkMain(int argc, char** argv, const ClockReading* clock) {
    try {
        return startRun(argc, argv, clock);
    } catch (const std::bad_alloc&) {
        // Memory ran out outside the run itself, which reports its own: in the answer to
        // an option, or before the run's console was there.
        return reportMemoryUsedUp(clock);
    }
}

} // namespace nordfalk
