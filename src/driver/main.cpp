// nordfalk: one run over nordfalk.cfg in the current directory, for the current minute.
// Arguments are ignored, so that whatever starts the program may pass some; only "--help"
// or "--version" as the one argument answers and touches no file, since a sysop who types
// it in the live directory must not get a run that rewrites nordfalk.imp.
#include "common/console.hpp"
#include "common/program_identity.hpp"
#include "common/write_buffer.hpp"
#include "driver/clock_reading.hpp"
#include "driver/failure_log.hpp"
#include "driver/run_directory.hpp"
#include "driver/run_schedule.hpp"
#include "driver/standard_descriptors.hpp"
#include "driver/stop_signals.hpp"

#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr std::string_view helpText =
    "Usage: nordfalk\n"
    "One run over the schedule nordfalk.cfg in the current directory: every entry whose time\n"
    "slot matches the current minute appends its mailbox commands to nordfalk.imp, which is\n"
    "emptied first. Start it once a minute in the mailbox system's directory (cron or a\n"
    "systemd timer), as the account that owns it. Arguments are ignored, except one of these\n"
    "alone:\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 after a good run, else the error code of the report (5, 14, 53, 61, 67,\n"
    "70, 75); 77 when started as root in a directory another account owns or can write in;\n"
    "72 when /dev/null cannot be opened; a SIGTERM, SIGINT or SIGHUP stops the run between\n"
    "two lines and ends it by that signal. A failed run also writes one line to standard\n"
    "error. See nordfalk(1).\n";

constexpr int statusAnswerNotWritten = 1;
constexpr int statusNoNullDevice = 72;

void writeError(std::string_view line) {
    (void)nordfalk::writeEverything(STDERR_FILENO, line, nordfalk::OnStop::finish);
}

// Help and version are the answer the caller asked for: one that cannot be written is a
// failure, not a silent success.
int answer(std::string_view text) {
    nordfalk::Console out;
    nordfalk::writeConsoleBytes(out, text);
    nordfalk::flushConsole(out);
    if (out.broken) {
        writeError("nordfalk: cannot write to standard output: " +
                   std::string(std::strerror(out.failure)) + "\n");
        return statusAnswerNotWritten;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!nordfalk::fillClosedStandardDescriptors()) {
        writeError("nordfalk: cannot open /dev/null for a closed standard descriptor\n");
        return statusNoNullDevice;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        return answer(helpText);
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        return answer("nordfalk " + std::string(nordfalk::programVersion) + "\n");
    }
    nordfalk::RunRefusal refusal = nordfalk::judgeCurrentDirectory();
    if (refusal.size > 0) {
        writeError(std::string_view(refusal.bytes, refusal.size));
        return nordfalk::statusRefusedAsRoot;
    }
    // A console that has gone away must not end the run before the files are written.
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit is a full disk: the write fails with EFBIG and the run reports it,
    // instead of the signal killing the run in the middle of a line.
    std::signal(SIGXFSZ, SIG_IGN);
    nordfalk::catchStopSignals();
    nordfalk::ClockReading reading = nordfalk::readPlatformClock();
    nordfalk::Console console;
    nordfalk::RunExit exit =
        nordfalk::runAndReport(reading, console, "", nordfalk::standardErrorLog());
    if (exit.signal != 0) {
        nordfalk::endBySignal(exit.signal);
    }
    return exit.status;
}
