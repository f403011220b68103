// The calendar: the month and weekday tables, the day count since 1 January 1999 and the weekday of
// any date.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace nordfalk {

/// Days of each month in a common year, January first.
inline constexpr std::array<int, 12> monthLengthTable = {31, 28, 31, 30, 31, 30,
                                                         31, 31, 30, 31, 30, 31};

/// German month names in code page 437, January first.
inline constexpr std::array<std::string_view, 12> monthNameTable = {
    "Januar", "Februar", "M\x84rz",   "April",   "Mai",      "Juni",
    "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

/// German weekday names, starting with the weekday of 1 January 1999, a Friday.
inline constexpr std::array<std::string_view, 7> weekdayNameTable = {
    "Freitag", "Samstag", "Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag"};

/// What the calendar derives from the snapshot's date.
struct CalendarValues {
    std::int64_t dayCount = 0;   // days since 31 December 1998; 0 for every earlier date
    std::int64_t yearNumber = 0; // the year
    std::string_view weekdayName;
};

/// Gregorian leap years: every fourth year, except centuries not divisible by 400.
bool isLeapYear(std::int64_t year);

/// Length of `month` (1 to 12) of `year`.
int daysInMonth(std::int64_t year, int month);

/// The day count, year and weekday of the date given by its two-digit day and month and
/// four-digit year texts.
CalendarValues computeCalendar(std::string_view dayText, std::string_view monthText,
                               std::string_view yearText);

} // namespace nordfalk
