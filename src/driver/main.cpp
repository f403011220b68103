// nordfalk: one run over nordfalk.cfg in the current directory, for the current minute.
// Arguments are ignored: the schedule is the program's only configuration.
#include "common/console.hpp"
#include "driver/clock_reading.hpp"
#include "driver/run_schedule.hpp"

#include <csignal>

int main() {
    // A console that has gone away must not end the run before the files are written.
    std::signal(SIGPIPE, SIG_IGN);
    nordfalk::ClockReading reading = nordfalk::readPlatformClock();
    nordfalk::Console console;
    return nordfalk::runAndReport(reading, console, "");
}
