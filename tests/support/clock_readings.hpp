#pragma once

#include "common/clock_snapshot.hpp"
#include "driver/clock_reading.hpp"

#include <cstdint>

namespace nordfalk::testing {

/// The reading of a run at that local date and time, with `freeBytes` of free memory.
ClockReading readingAt(int day, int month, int year, int hour, int minute, int second = 0,
                       std::uint64_t freeBytes = 0);

/// The snapshot a run takes from that reading (second 0).
ClockSnapshot snapshotAt(int day, int month, int year, int hour, int minute,
                         std::uint64_t freeBytes = 0);

/// The snapshot at hour:minute of a day that does not matter to the test: 1 January 1999,
/// no free memory.
ClockSnapshot snapshotAtMinute(int hour, int minute);

} // namespace nordfalk::testing
