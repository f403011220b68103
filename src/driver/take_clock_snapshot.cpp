/*
 * Freezes one clock reading into the texts and calendar values a run works with. The padded day,
 * month and year texts are made first, because the dates and computeCalendar are built from them.
 */
#include "driver/take_clock_snapshot.hpp"

#include "calendar/calendar.hpp"
#include "common/text.hpp"

#include <cstdio>

namespace nordfalk {

namespace {

// Less the calendar's day count this gives the days left: a count of 360 gives "5".
constexpr std::int64_t daysIn1999 = 365;

// Pads with zeros but never cuts: 7 becomes "07", 123 stays "123".
std::string twoDigits(int value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", value);
    return digits;
}

std::string fourDigits(int value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", value);
    return digits;
}

// Whole thousands of free bytes: the decimal digits less the last three.
std::string thousandsText(std::uint64_t freeBytes) {
    // 1234567 becomes "1234"; a figure below 1000 becomes an empty text, not "0".
    std::string digits = digitText(freeBytes);
    return digits.size() > 3 ? digits.substr(0, digits.size() - 3) : std::string();
}

} // namespace

ClockSnapshot takeClockSnapshot(const ClockReading& reading) {
    ClockSnapshot snapshot;
    snapshot.dayText = twoDigits(reading.day);
    snapshot.monthText = twoDigits(reading.month);
    snapshot.yearText = fourDigits(reading.year);
    snapshot.germanDate = snapshot.dayText + "." + snapshot.monthText + "." + snapshot.yearText;
    snapshot.hourText = twoDigits(reading.hour);
    snapshot.minuteText = twoDigits(reading.minute);
    snapshot.timeText = snapshot.hourText + ":" + snapshot.minuteText;
    snapshot.memoryFigure = thousandsText(reading.freeBytes);
    // A month outside 1 to 12 takes the first name in the table, which keeps the index in range;
    // monthText still shows the number as read.
    int month = (reading.month >= 1 && reading.month <= 12) ? reading.month : 1;
    snapshot.monthName = monthNameTable[static_cast<std::size_t>(month - 1)];
    snapshot.longDate = snapshot.dayText + ". " + snapshot.monthName + " " + snapshot.yearText;
    CalendarValues calendar =
        computeCalendar(snapshot.dayText, snapshot.monthText, snapshot.yearText);
    snapshot.dayCount = calendar.dayCount;
    snapshot.yearNumber = calendar.yearNumber;
    snapshot.weekdayName = calendar.weekdayName;
    snapshot.daysLeftText =
        calendar.yearNumber == 1999
            ? digitText(static_cast<std::uint64_t>(daysIn1999 - calendar.dayCount))
            : "0";
    return snapshot;
}

} // namespace nordfalk
