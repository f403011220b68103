// The run's one date and time, fixed before the schedule is read.
#pragma once

#include <cstdint>
#include <string>

namespace nordfalk {

/// The date and time of the run, taken once before the schedule is opened and never
/// changed afterwards, so every entry of a run sees the same minute however long it takes.
struct ClockSnapshot {
    std::string germanDate;      // DD.MM.YYYY
    std::string timeText;        // HH:MM, 24-hour clock
    std::string hourText;        // HH
    std::string minuteText;      // MM
    std::string dayText;         // DD
    std::string monthText;       // MM
    std::string yearText;        // YYYY
    std::string memoryFigure;    // whole thousands of free bytes, possibly empty
    std::string monthName;       // German name of the month
    std::string longDate;        // DD. Monthname YYYY
    std::string weekdayName;     // German name of the weekday
    std::string daysLeftText;    // days left in 1999 as digits, "0" in every other year
    std::int64_t dayCount = 0;   // days since 31 December 1998, 0 before 1999
    std::int64_t yearNumber = 0; // the year as a number
};

} // namespace nordfalk
