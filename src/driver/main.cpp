// nordfalk: one run over nordfalk.cfg in the current directory, for the current minute.
// Arguments are ignored, so that whatever starts the program may pass some; only "--help"
// or "--version" as the one argument answers and touches no file, since a sysop who types
// it in the live directory must not get a run that rewrites nordfalk.imp.
#include "common/console.hpp"
#include "common/program_identity.hpp"
#include "driver/clock_reading.hpp"
#include "driver/failure_log.hpp"
#include "driver/run_schedule.hpp"

#include <csignal>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view helpText =
    "Usage: nordfalk\n"
    "One run over the schedule nordfalk.cfg in the current directory: every entry whose time\n"
    "slot matches the current minute appends its mailbox commands to nordfalk.imp, which is\n"
    "emptied first. Start it once a minute in the mailbox system's directory (cron or a\n"
    "systemd timer). Arguments are ignored, except one of these alone:\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 after a good run, else the error code of the report (5, 14, 53, 61, 67,\n"
    "70, 75). A failed run also writes one line to standard error. See nordfalk(1).\n";

int answer(std::string_view text) {
    nordfalk::Console out;
    nordfalk::writeConsoleBytes(out, text);
    nordfalk::flushConsole(out);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        return answer(helpText);
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        return answer("nordfalk " + std::string(nordfalk::programVersion) + "\n");
    }
    // A console that has gone away must not end the run before the files are written.
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit is a full disk: the write fails with EFBIG and the run reports it,
    // instead of the signal killing the run in the middle of a line.
    std::signal(SIGXFSZ, SIG_IGN);
    nordfalk::ClockReading reading = nordfalk::readPlatformClock();
    nordfalk::Console console;
    return nordfalk::runAndReport(reading, console, "", nordfalk::standardErrorLog());
}
