#include "driver/take_clock_snapshot.hpp"

#include <gtest/gtest.h>

namespace nordfalk {
namespace {

ClockReading readingOf(int day, int month, int year, int hour, int minute, int second,
                       int hundredths, std::uint64_t freeBytes = 0) {
    ClockReading reading;
    reading.day = day;
    reading.month = month;
    reading.year = year;
    reading.hour = hour;
    reading.minute = minute;
    reading.second = second;
    reading.hundredths = hundredths;
    reading.freeBytes = freeBytes;
    return reading;
}

TEST(ClockSnapshot, EveryFieldOf5March1999) {
    ClockSnapshot s = takeClockSnapshot(readingOf(5, 3, 1999, 14, 7, 30, 20, 654321));
    EXPECT_EQ(s.germanDate, "05.03.1999");
    EXPECT_EQ(s.dayText, "05");
    EXPECT_EQ(s.monthText, "03");
    EXPECT_EQ(s.yearText, "1999");
    EXPECT_EQ(s.timeText, "14:07");
    EXPECT_EQ(s.hourText, "14");
    EXPECT_EQ(s.minuteText, "07");
    EXPECT_EQ(s.monthName, "M\x84rz");
    EXPECT_EQ(s.longDate, "05. M\x84rz 1999");
    EXPECT_EQ(s.memoryFigure, "654");
    EXPECT_EQ(s.dayCount, 64);
    EXPECT_EQ(s.yearNumber, 1999);
    EXPECT_EQ(s.weekdayName, "Freitag");
}

TEST(ClockSnapshot, RoundingToTheSecondCarriesIntoTheDate) {
    struct Case {
        ClockReading reading;
        const char* date;
        const char* time;
        const char* longDate;
        const char* weekday;
    };
    const Case cases[] = {
        {readingOf(5, 3, 1999, 14, 7, 59, 49), "05.03.1999", "14:07", "05. M\x84rz 1999",
         "Freitag"},
        {readingOf(5, 3, 1999, 14, 7, 59, 50), "05.03.1999", "14:08", "05. M\x84rz 1999",
         "Freitag"},
        {readingOf(5, 3, 1999, 9, 59, 59, 50), "05.03.1999", "10:00", "05. M\x84rz 1999",
         "Freitag"},
        {readingOf(31, 12, 1999, 23, 59, 59, 49), "31.12.1999", "23:59", "31. Dezember 1999",
         "Freitag"},
        {readingOf(31, 12, 1999, 23, 59, 59, 50), "01.01.2000", "00:00", "01. Januar 2000",
         "Samstag"},
        {readingOf(28, 2, 2000, 23, 59, 59, 50), "29.02.2000", "00:00", "29. Februar 2000",
         "Dienstag"},
        {readingOf(28, 2, 2100, 23, 59, 59, 50), "01.03.2100", "00:00", "01. M\x84rz 2100",
         "Montag"},
        {readingOf(30, 4, 2024, 23, 59, 59, 99), "01.05.2024", "00:00", "01. Mai 2024", "Mittwoch"},
        {readingOf(30, 6, 2016, 23, 59, 60, 50), "01.07.2016", "00:00", "01. Juli 2016", "Freitag"},
    };
    for (const Case& c : cases) {
        ClockSnapshot s = takeClockSnapshot(c.reading);
        EXPECT_EQ(s.germanDate, c.date) << c.date << " " << c.time;
        EXPECT_EQ(s.timeText, c.time) << c.date << " " << c.time;
        EXPECT_EQ(s.longDate, c.longDate) << c.date << " " << c.time;
        EXPECT_EQ(s.weekdayName, c.weekday) << c.date << " " << c.time;
    }
    ClockSnapshot newYear = takeClockSnapshot(readingOf(31, 12, 1999, 23, 59, 59, 50));
    EXPECT_EQ(newYear.hourText, "00");
    EXPECT_EQ(newYear.minuteText, "00");
    EXPECT_EQ(newYear.dayCount, 366);
    EXPECT_EQ(newYear.yearNumber, 2000);
}

TEST(ClockSnapshot, MemoryFigureIsWholeDecimalThousands) {
    struct Case {
        std::uint64_t freeBytes;
        const char* figure;
    };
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
