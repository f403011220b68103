#pragma once

#include "common/clock_snapshot.hpp"
#include "common/console.hpp"
#include "driver/clock_reading.hpp"

namespace nordfalk {

/// Builds the run's snapshot from one reading: the reading rounded to the second, then
/// every date and time text, the free-memory figure in thousands, and the calendar values.
ClockSnapshot takeClockSnapshot(const ClockReading& reading);

/// Writes the banner: an empty line, "NordFalk V<version> von <address>", an empty line.
void printBanner(Console& console);

} // namespace nordfalk
