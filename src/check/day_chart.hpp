// The chart of a day's minutes: one row an hour, one cell a minute, marked with what a run there
// does.
#pragma once

#include "check/local_time.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nordfalk {

/// One minute of a day as the chart shows it.
struct ChartMinute {
    RealMinute minute;
    std::size_t fired = 0;       // the entries a run in that minute fires
    std::uint64_t stoppedAt = 0; // the line at which such a run stops, or 0
};

/// The marks of a cell: nothing fires, a run stops, more entries fire than a digit counts,
/// and a minute the clock does not show in that row. 1 to 9 entries are their digit.
inline constexpr char noneMark = '.';
inline constexpr char stopMark = '!';
inline constexpr char moreMark = '+';
inline constexpr char absentMark = ' ';
inline constexpr std::size_t mostCountedByADigit = 9;

/// The mark of a minute.
char chartMark(const ChartMinute& minute);

/// The chart of the local date `date` from its minutes in the order they come: a line that
/// names the marks, a line of minute columns, then a row per hour as the clock shows it, a
/// cell a minute, within 80 columns. An hour the clock skips is a row that says so; one it
/// shows twice is two rows, and on a day the clock changes every row ends in its offset
/// from UTC, and a line after the chart says where the clock jumps. `colour` adds terminal
/// colours to the marks, which read the same without them.
std::string dayChart(const std::vector<ChartMinute>& minutes, const ClockReading& date,
                     bool colour);

/// Where the clock of the day jumps, in words, one line each: "the clock jumps from 02:00
/// to 03:00", "the clock goes back from 03:00 to 02:00"; the whole day when it has no
/// minute at all.
std::vector<std::string> clockChangesOfTheDay(const std::vector<ChartMinute>& minutes,
                                              const ClockReading& date);

} // namespace nordfalk
