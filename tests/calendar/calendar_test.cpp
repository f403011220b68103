/*
 * Checks computeCalendar first against dates worked out by hand, then day by day against timegm
 * and gmtime_r of the C library. Dates go in as zero-padded text through calendarOf, and the
 * expected day count is 1 on 1 January 1999 and 0 before it, while the weekday must be right on
 * either side. The loops step by 86400 seconds in UTC, where a calendar day has that length. A
 * last test pins the month names and month lengths the calendar code shares with its callers.
 */
#include "calendar/calendar.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace nordfalk {
namespace {

// The fields are padded as in the clock's text, so 7 January 1999 goes in as "07", "01" and
// "1999".
CalendarValues calendarOf(int day, int month, int year) {
    char d[8], m[8], y[8];
    std::snprintf(d, sizeof d, "%02d", day);
    std::snprintf(m, sizeof m, "%02d", month);
    std::snprintf(y, sizeof y, "%04d", year);
    return computeCalendar(d, m, y);
}

TEST(Calendar, FixedDates) {
    struct Case {
        int day, month, year;
        std::int64_t dayCount;
        const char* weekday;
    };
    // The counts add up from 1 January 1999 as day 1: 365 days of 1999, 31 of January and 29 of
    // February give 425 for 29 February 2000.
    const Case cases[] = {
        {1, 1, 1999, 1, "Freitag"},
        {6, 1, 1999, 6, "Mittwoch"},
        {7, 1, 1999, 7, "Donnerstag"},
        {31, 12, 1999, 365, "Freitag"},
        {29, 2, 2000, 425, "Dienstag"},
        {1, 3, 2000, 426, "Mittwoch"},
        {1, 1, 2024, 9132, "Montag"},
        {31, 12, 1998, 0, "Donnerstag"},
        // Before 1999 the count stays 0 but the weekday is the true one.
        {30, 12, 1998, 0, "Mittwoch"},
        {1, 1, 1970, 0, "Donnerstag"},
        {24, 12, 1990, 0, "Montag"},
        // 2100 is a common year: 1 March 2100 is a Monday, the day after 28 February.
        {28, 2, 2100, 36949, "Sonntag"},
        {1, 3, 2100, 36950, "Montag"},
        {31, 12, 2100, 37255, "Freitag"},
        // Year 0000 of the proleptic Gregorian calendar, a leap year.
        {1, 1, 0, 0, "Samstag"},
        {29, 2, 0, 0, "Dienstag"},
        {31, 12, 0, 0, "Sonntag"},
        {1, 1, 1, 0, "Montag"},
    };
    for (const Case& c : cases) {
        CalendarValues values = calendarOf(c.day, c.month, c.year);
        EXPECT_EQ(values.dayCount, c.dayCount) << c.day << "." << c.month << "." << c.year;
        EXPECT_EQ(values.weekdayName, c.weekday) << c.day << "." << c.month << "." << c.year;
        EXPECT_EQ(values.yearNumber, c.year);
    }
}

// The C library's weekday, 0 = Sunday, mapped onto the German names.
const char* const weekdayNames[] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                    "Donnerstag", "Freitag", "Samstag"};

TEST(Calendar, AgreesWithTheCLibraryFrom1990To2150) {
    const char* const* names = weekdayNames;
    std::tm start{};
    start.tm_year = 99;
    start.tm_mon = 0;
    start.tm_mday = 1;
    const std::time_t first1999 = ::timegm(&start);
    // Leap days are left out here, so nine such years lead back to 3 January 1990.
    constexpr std::time_t year = 365 * 86400;
    for (std::time_t t = first1999 - 9 * year; t < first1999 + 151 * year; t += 86400) {
        std::tm date{};
        ::gmtime_r(&t, &date);
        CalendarValues values = calendarOf(date.tm_mday, date.tm_mon + 1, date.tm_year + 1900);
        // The first day counts as 1, hence the added one: 31 December 1999 lies 364 days later and
        // gives 365.
        std::int64_t expectedCount = t >= first1999 ? (t - first1999) / 86400 + 1 : 0;
        ASSERT_EQ(values.weekdayName, names[date.tm_wday]) << std::asctime(&date);
        ASSERT_EQ(values.dayCount, expectedCount) << std::asctime(&date);
    }
}

// The four-digit years of the clock begin with 0000, where a count of the years before
// turns negative.
TEST(Calendar, AgreesWithTheCLibraryInTheFirstYears) {
    std::tm start{};
    // tm_year counts from 1900, so -1900 is the year 0000; the month stays 0, January, from the
    // initialisation.
    start.tm_year = -1900;
    start.tm_mday = 1;
    const std::time_t first0000 = ::timegm(&start);
    for (std::time_t t = first0000; t < first0000 + 3 * 366 * 86400L; t += 86400) {
        std::tm date{};
        ::gmtime_r(&t, &date);
        CalendarValues values = calendarOf(date.tm_mday, date.tm_mon + 1, date.tm_year + 1900);
        ASSERT_EQ(values.weekdayName, weekdayNames[date.tm_wday]) << std::asctime(&date);
        ASSERT_EQ(values.dayCount, 0) << std::asctime(&date);
    }
}

TEST(Calendar, Tables) {
    // Names are found by month minus one, and the umlaut is the code page 437 byte 0x84.
    EXPECT_EQ(monthNameTable[2], "M\x84rz");
    EXPECT_EQ(monthNameTable[11], "Dezember");
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2100, 2), 28);
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(1999, 2), 28);
    EXPECT_EQ(daysInMonth(1999, 4), 30);
}

} // namespace
} // namespace nordfalk
