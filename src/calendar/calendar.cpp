#include "calendar/calendar.hpp"

namespace nordfalk {

namespace {

std::int64_t decimalValue(std::string_view digits) {
    std::int64_t value = 0;
    for (char c : digits) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
        }
    }
    return value;
}

// Division rounded down: the count of years before year 0000 is negative, and leap days
// must be counted down from it, not towards zero.
std::int64_t floorDivided(std::int64_t value, std::int64_t divisor) {
    std::int64_t quotient = value / divisor;
    return (value % divisor < 0) ? quotient - 1 : quotient;
}

// Days from 1 January of year 1 (proleptic Gregorian) to the given date, that day included.
std::int64_t daysSinceEpoch(std::int64_t year, int month, int day) {
    std::int64_t previousYears = year - 1;
    std::int64_t days = previousYears * 365 + floorDivided(previousYears, 4) -
                        floorDivided(previousYears, 100) + floorDivided(previousYears, 400);
    for (int m = 1; m < month; ++m) {
        days += daysInMonth(year, m);
    }
    return days + day;
}

} // namespace

bool isLeapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(std::int64_t year, int month) {
    if (month == 2 && isLeapYear(year)) {
        return 29;
    }
    return monthLengthTable[static_cast<std::size_t>(month - 1)];
}

CalendarValues computeCalendar(std::string_view dayText, std::string_view monthText,
                               std::string_view yearText) {
    CalendarValues values;
    values.yearNumber = decimalValue(yearText);
    int month = static_cast<int>(decimalValue(monthText));
    int day = static_cast<int>(decimalValue(dayText));
    if (month < 1 || month > 12) {
        month = 1; // the clock never delivers one; keep the table lookup in range
    }
    std::int64_t sinceEnd1998 =
        daysSinceEpoch(values.yearNumber, month, day) - daysSinceEpoch(1998, 12, 31);
    values.dayCount = sinceEnd1998 > 0 ? sinceEnd1998 : 0;
    // The weekday comes from the signed count, so dates before 1999 get their true name.
    std::int64_t r = ((sinceEnd1998 % 7) + 7) % 7;
    values.weekdayName = weekdayNameTable[static_cast<std::size_t>(r == 0 ? 6 : r - 1)];
    return values;
}

} // namespace nordfalk
