// The checker's --day: a day of the schedule at a glance.
#pragma once

#include "check/code_page.hpp"
#include "common/console.hpp"
#include "driver/clock_reading.hpp"

#include <string>

namespace nordfalk {

/// The local date `date` (its year, month and day) of the schedule at `path` at a glance:
/// the chart of the day's minutes (dayChart), marked with what a run in each does, then a
/// line per entry with its times that day in short words ("20:00", "at :00 of every hour"),
/// how the clock's changes that day alter them, and where it stops runs, by the rules of
/// --explain. Schedule text is shown converted to `charset`. A schedule that cannot be
/// opened or read raises FatalError.
void showDay(const std::string& path, const ClockReading& date, const ShownCharset& charset,
             bool colour, Console& out);

} // namespace nordfalk
