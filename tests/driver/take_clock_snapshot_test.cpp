/*
 * Checks the texts and counts that takeClockSnapshot derives from a ClockReading: dates inside
 * 1999, the step into 2000, and the free memory figure.
 */
#include "driver/take_clock_snapshot.hpp"
#include "support/clock_readings.hpp"

#include <gtest/gtest.h>

namespace nordfalk {
namespace {

using testing::readingAt;

TEST(ClockSnapshot, EveryFieldOf5March1999) {
    ClockSnapshot s = takeClockSnapshot(readingAt(5, 3, 1999, 14, 7, 30, 654321));
    EXPECT_EQ(s.germanDate, "05.03.1999");
    EXPECT_EQ(s.dayText, "05");
    EXPECT_EQ(s.monthText, "03");
    EXPECT_EQ(s.yearText, "1999");
    EXPECT_EQ(s.timeText, "14:07");
    EXPECT_EQ(s.hourText, "14");
    EXPECT_EQ(s.minuteText, "07");
    // The umlaut is the single byte 0x84 of the DOS code page; the escape ends there because "r"
    // is no hex digit.
    EXPECT_EQ(s.monthName, "M\x84rz");
    EXPECT_EQ(s.longDate, "05. M\x84rz 1999");
    EXPECT_EQ(s.memoryFigure, "654");
    // 31 + 28 + 5 = 64, which leaves 365 - 64 = 301 days below.
    EXPECT_EQ(s.dayCount, 64);
    EXPECT_EQ(s.yearNumber, 1999);
    EXPECT_EQ(s.weekdayName, "Freitag");
    EXPECT_EQ(s.daysLeftText, "301");
}

TEST(ClockSnapshot, MonthNamesAndCountsAtTheTurnOfTheYear) {
    ClockSnapshot newYearsEve = takeClockSnapshot(readingAt(31, 12, 1999, 23, 59, 59));
    EXPECT_EQ(newYearsEve.longDate, "31. Dezember 1999");
    EXPECT_EQ(newYearsEve.dayCount, 365);
    EXPECT_EQ(newYearsEve.daysLeftText, "0");
    ClockSnapshot newYear = takeClockSnapshot(readingAt(1, 1, 2000, 0, 0, 0));
    EXPECT_EQ(newYear.germanDate, "01.01.2000");
    EXPECT_EQ(newYear.timeText, "00:00");
    EXPECT_EQ(newYear.hourText, "00");
    EXPECT_EQ(newYear.minuteText, "00");
    EXPECT_EQ(newYear.longDate, "01. Januar 2000");
    EXPECT_EQ(newYear.weekdayName, "Samstag");
    // The count does not restart with the year: 365 days of 1999 plus one.
    EXPECT_EQ(newYear.dayCount, 366);
    EXPECT_EQ(newYear.yearNumber, 2000);
    // 365 - 366 would be -1; past 1999 the text stays at "0".
    EXPECT_EQ(newYear.daysLeftText, "0");
}

TEST(ClockSnapshot, MemoryFigureIsWholeDecimalThousands) {
    struct Case {
        std::uint64_t freeBytes;
        const char* figure;
    };
    // Division by 1000 drops the remainder, so 999999 gives "999", and a result of zero gives an
    // empty text. The last two values are multiples of 2^32: cut to 32 bits they would be 0 and
    // show nothing.
    const Case cases[] = {
        {654321, "654"},
        {1000, "1"},
        {999999, "999"},
        {1000000, "1000"},
        {999, ""},
        {100, ""},
        {0, ""},
        {4294967296ULL, "4294967"},
        {25769803776ULL, "25769803"},
    };
    for (const Case& c : cases) {
        ClockReading reading;
        reading.freeBytes = c.freeBytes;
        EXPECT_EQ(takeClockSnapshot(reading).memoryFigure, c.figure) << c.freeBytes;
    }
}

} // namespace
} // namespace nordfalk
