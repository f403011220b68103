// libFuzzer target: the early decision on a schedule line against the run's full path.
// The first two bytes choose the hour and minute; the rest, less every byte below 27 (a
// line as the reader hands it over whole), is the line. A line decided quiet must be one
// that the full path ignores or finds quiet: never one that fires or stops the run.
#include "driver/quiet_line.hpp"
#include "driver/take_clock_snapshot.hpp"
#include "support/full_line_path.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    nordfalk::ClockReading reading;
    reading.hour = data[0] % 24;
    reading.minute = data[1] % 60;
    const nordfalk::ClockSnapshot snapshot = nordfalk::takeClockSnapshot(reading);
    std::string line;
    for (std::size_t i = 2; i < size; ++i) {
        if (data[i] >= 27) {
            line += static_cast<char>(data[i]);
        }
    }
    if (nordfalk::isQuietLine(line, snapshot)) {
        using nordfalk::testing::LineOutcome;
        LineOutcome outcome = nordfalk::testing::fullLinePath(line, snapshot);
        if (outcome != LineOutcome::ignored && outcome != LineOutcome::quietEntry) {
            std::abort();
        }
    }
    return 0;
}
