// The run's snapshot built from its one reading of the clock.
#pragma once

#include "common/clock_snapshot.hpp"
#include "driver/clock_reading.hpp"

namespace nordfalk {

/// Builds the run's snapshot from its one reading: every date and time text, the
/// free-memory figure in thousands, and the calendar values.
ClockSnapshot takeClockSnapshot(const ClockReading& reading);

} // namespace nordfalk
