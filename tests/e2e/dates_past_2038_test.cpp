// The instants past 03:14:07 UTC on 19 January 2038, where a 32-bit time_t ends: the test
// clock hands them to a program through every call for the time of day, and a run shows
// them in every placeholder of a date or time. Built for every target, with the same
// 64-bit time_t as the programs.
#include "support/run_binary.hpp"
#include "support/scratch_directory.hpp"

#include "calendar/calendar.hpp"
#include "calendar/placeholders.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace nordfalk::testing {
namespace {

static_assert(sizeof(std::time_t) == 8, "the tests see the instants the programs see");

// The first second a signed 32-bit time_t cannot hold: 2^31 seconds after the epoch.
constexpr std::int64_t first32BitOverflow = std::int64_t{1} << 31;

struct Instant {
    std::int64_t seconds = 0;
    long nanoseconds = 0;
};

// The instant of a test clock setting, "seconds[.fraction]".
Instant instantOf(const std::string& clockValue) {
    Instant instant;
    std::size_t dot = clockValue.find('.');
    instant.seconds = std::stoll(clockValue.substr(0, dot));
    if (dot != std::string::npos) {
        std::string digits = (clockValue.substr(dot + 1) + "000000000").substr(0, 9);
        instant.nanoseconds = std::stol(digits);
    }
    return instant;
}

std::string probeLine(const std::string& call, std::int64_t seconds, long nanoseconds) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %lld.%09ld\n", call.c_str(),
                  static_cast<long long>(seconds), nanoseconds);
    return line;
}

// What the clock probe shows for `instant`: every call answers it, each at its own
// resolution; a call of the old 32-bit time_t, past its end, fails as the C library's does.
std::string probeLines(const Instant& instant, bool oldTime) {
    if (oldTime && instant.seconds >= first32BitOverflow) {
        std::string failed = " failed " + std::to_string(EOVERFLOW) + "\n";
        return "clock_gettime(CLOCK_REALTIME)" + failed + "clock_gettime(CLOCK_REALTIME_COARSE)" +
               failed + "time" + failed + "gettimeofday" + failed + "timespec_get" + failed;
    }
    return probeLine("clock_gettime(CLOCK_REALTIME)", instant.seconds, instant.nanoseconds) +
           probeLine("clock_gettime(CLOCK_REALTIME_COARSE)", instant.seconds, instant.nanoseconds) +
           probeLine("time", instant.seconds, 0) +
           probeLine("gettimeofday", instant.seconds, instant.nanoseconds / 1000 * 1000) +
           probeLine("timespec_get", instant.seconds, instant.nanoseconds);
}

const std::string instantsToTest[] = {"1999-01-07 14:00:00.10", "2038-01-19 03:14:07.999999999",
                                      "2038-01-19 03:14:08.25", "2106-02-07 06:28:16.5",
                                      "9999-12-31 23:59:59.000001"};

TEST(DatesPast2038, TheTestClockAnswersEveryCallForTheTimeOfDay) {
    // A call the clock let through would show today's date instead.
    ScratchDirectory scratch;
    for (const std::string& time : instantsToTest) {
        RunOptions options;
        options.time = time;
        Instant instant = instantOf(testClockValue(time));
        RunResult result = runProgram(NORDFALK_CLOCK_PROBE, scratch.path, options);
        EXPECT_EQ(result.status, 0) << time;
        EXPECT_EQ(result.console, probeLines(instant, false)) << time;
        EXPECT_EQ(result.errors, "") << time;
        if (std::string(NORDFALK_OLD_TIME_CLOCK_PROBE).empty()) {
            continue; // no old time_t on this target
        }
        result = runProgram(NORDFALK_OLD_TIME_CLOCK_PROBE, scratch.path, options);
        EXPECT_EQ(result.status, 0) << time;
        EXPECT_EQ(result.console, probeLines(instant, true)) << time << ", old time_t";
        EXPECT_EQ(result.errors, "") << time;
    }
}

// A placeholder's text for the local date and time `local`, from the calendar's rules:
// every placeholder of a date or a time, and a new one fails here until it is added.
std::string expectedText(char letter, const std::tm& local) {
    char text[64];
    const int year = local.tm_year + 1900;
    // The weekday table starts with the weekday of 1 January 1999, a Friday (tm_wday 5).
    const auto weekday = static_cast<std::size_t>((local.tm_wday + 7 - 5) % 7);
    switch (letter) {
    case 'T':
        std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
        return text;
    case 'D':
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1, year);
        return text;
    case 'E':
        std::snprintf(text, sizeof text, "%02d. %s %04d", local.tm_mday,
                      std::string(monthNameTable[static_cast<std::size_t>(local.tm_mon)]).c_str(),
                      year);
        return text;
    case 'N':
        return std::string(weekdayNameTable[weekday]);
    case 'R':
        return year == 1999 ? std::to_string(365 - local.tm_yday - 1) : "0";
    default:
        ADD_FAILURE() << "no expected text for %" << letter;
        return "";
    }
}

TEST(DatesPast2038, ARunShowsThemInEveryPlaceholder) {
    struct Case {
        std::string time;     // UTC
        std::string timeZone; // of the run
        int offset;           // seconds east of UTC there at that time
    };
    const Case cases[] = {
        {"2038-01-19 03:14:07", "UTC", 0},
        // Rounded to the nearest second: the first one past a 32-bit time_t.
        {"2038-01-19 03:14:07.50", "UTC", 0},
        {"2038-01-19 03:14:08", "UTC", 0},
        {"2038-01-19 03:15:00", "UTC", 0},
        // Summer time past 2038 follows the zone's rule for all later years: CEST.
        {"2038-07-01 12:00:00", "Europe/Berlin", 2 * 3600},
        {"2040-02-29 23:59:00", "UTC", 0},
        // Past an unsigned 32-bit count, and the last minute with a four-digit year.
        {"2106-02-07 06:28:16", "UTC", 0},
        {"9999-12-31 23:59:00", "UTC", 0},
    };
    // Every placeholder but the free memory, which no date decides.
    std::string text;
    for (const Placeholder& placeholder : placeholderTable) {
        if (placeholder.value != &ClockSnapshot::memoryFigure) {
            text += std::string("<%") + placeholder.letter + ">";
        }
    }
    ScratchDirectory scratch;
    writeBytes(scratch.file("nordfalk.cfg"), "BAKE#XX:XX#" + text + "\r\n");
    for (const Case& c : cases) {
        RunOptions options;
        options.time = c.time;
        options.timeZone = c.timeZone;
        Instant instant = instantOf(testClockValue(c.time));
        std::time_t local = static_cast<std::time_t>(instant.seconds + c.offset +
                                                     (instant.nanoseconds >= 500000000 ? 1 : 0));
        std::tm fields{};
        ASSERT_NE(::gmtime_r(&local, &fields), nullptr);
        std::string expanded;
        for (const Placeholder& placeholder : placeholderTable) {
            if (placeholder.value != &ClockSnapshot::memoryFigure) {
                expanded += "<" + expectedText(placeholder.letter, fields) + ">";
            }
        }
        RunResult result = runProgram(NORDFALK_BINARY, scratch.path, options);
        EXPECT_EQ(result.status, 0) << c.time;
        EXPECT_EQ(result.console, bannerBytes() + "Decoded line: " + expanded + "\r\n") << c.time;
        EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")), "beacon " + expanded + "\r\n") << c.time;
        EXPECT_EQ(result.errors, "") << c.time;
    }
}

TEST(DatesPast2038, TheFirstSecondPastA32BitClockIsTuesday19January2038) {
    // The C library the run is compared with holds these instants too: a reference that
    // wrapped at 2^31 seconds would agree with a program that wrapped alike.
    std::tm fields{};
    const auto instant = static_cast<std::time_t>(first32BitOverflow);
    ASSERT_NE(::gmtime_r(&instant, &fields), nullptr);
    EXPECT_EQ(fields.tm_year + 1900, 2038);
    EXPECT_EQ(fields.tm_mon + 1, 1);
    EXPECT_EQ(fields.tm_mday, 19);
    EXPECT_EQ(fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec, 3 * 3600 + 14 * 60 + 8);
    EXPECT_EQ(fields.tm_wday, 2);
}

} // namespace
} // namespace nordfalk::testing
