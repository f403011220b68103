/*
 * Checks how seconds since 1970 and a nanosecond part become local date and time fields. Each test
 * sets the zone through TimeZone, builds its instants with utcSeconds and passes a table to
 * expectReadings, which compares the text from localText. TZ belongs to the whole process, so the
 * guard has to outlive the comparisons.
 */
#include "driver/clock_reading.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace nordfalk {
namespace {

// Sets TZ for one test and puts the one before back afterwards.
struct TimeZone {
    std::optional<std::string> before;
    explicit TimeZone(const char* zone) {
        // The text is copied because a later setenv may invalidate the pointer from getenv. An
        // unset TZ leaves `before` without a value, which is not the same as a TZ set to empty
        // text.
        if (const char* old = std::getenv("TZ")) {
            before = old;
        }
        ::setenv("TZ", zone, 1);
    }
    ~TimeZone() {
        if (before) {
            ::setenv("TZ", before->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;
};

// timegm reads the fields as UTC whatever TZ says, so the instants do not move with the zone under
// test. March 1999 is stored as year 99 and month 2.
std::int64_t utcSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<std::int64_t>(::timegm(&fields));
}

struct Case {
    std::int64_t seconds;
    long nanoseconds;
    const char* local; // YYYY-MM-DD hh:mm:ss
};

std::string localText(const ClockReading& r) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", r.year, r.month, r.day,
                  r.hour, r.minute, r.second);
    return text;
}

void expectReadings(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        EXPECT_EQ(localText(clockReadingAt(c->seconds, c->nanoseconds)), c->local)
            << c->seconds << " s " << c->nanoseconds << " ns";
    }
}

TEST(ClockReading, RoundingToTheSecondCarriesIntoTheDate) {
    TimeZone utc("UTC");
    // Half a second rounds up, one nanosecond less does not. 2000 is a leap year and 2100 is not,
    // so the same carry gives 29 February in one and 1 March in the other.
    const Case cases[] = {
        {utcSeconds(1999, 3, 5, 14, 7, 59), 490'000'000, "1999-03-05 14:07:59"},
        {utcSeconds(1999, 3, 5, 14, 7, 59), 500'000'000, "1999-03-05 14:08:00"},
        {utcSeconds(1999, 3, 5, 9, 59, 59), 500'000'000, "1999-03-05 10:00:00"},
        {utcSeconds(1999, 12, 31, 23, 59, 59), 499'999'999, "1999-12-31 23:59:59"},
        {utcSeconds(1999, 12, 31, 23, 59, 59), 500'000'000, "2000-01-01 00:00:00"},
        {utcSeconds(2000, 2, 28, 23, 59, 59), 500'000'000, "2000-02-29 00:00:00"},
        {utcSeconds(2100, 2, 28, 23, 59, 59), 500'000'000, "2100-03-01 00:00:00"},
        {utcSeconds(2024, 4, 30, 23, 59, 59), 990'000'000, "2024-05-01 00:00:00"},
        {utcSeconds(0, 1, 1, 0, 0, 0) - 1, 500'000'000, "0000-01-01 00:00:00"},
    };
    expectReadings(std::begin(cases), std::end(cases));
}

// The instant is rounded, then made local: a reading just before a change of the clocks
// lands on the minute the local clock shows at the rounded instant.
TEST(ClockReading, RoundedInstantAcrossADaylightSavingChange) {
    TimeZone berlin("Europe/Berlin");
    // In the first case 00:59:59.6 UTC rounds to 01:00:00 UTC, which is 03:00 CEST. Rounding the
    // local 01:59:59 instead would give 02:00, an hour that day does not have.
    const Case cases[] = {
        // 29.03.2026: 02:00 CET becomes 03:00 CEST (01:00 UTC).
        {utcSeconds(2026, 3, 29, 0, 59, 59), 600'000'000, "2026-03-29 03:00:00"},
        {utcSeconds(2026, 3, 29, 0, 59, 59), 400'000'000, "2026-03-29 01:59:59"},
        // 25.10.2026: 03:00 CEST becomes 02:00 CET (01:00 UTC).
        {utcSeconds(2026, 10, 25, 0, 59, 59), 650'000'000, "2026-10-25 02:00:00"},
        {utcSeconds(2026, 10, 25, 0, 59, 59), 400'000'000, "2026-10-25 02:59:59"},
        {utcSeconds(2026, 10, 25, 1, 59, 59), 650'000'000, "2026-10-25 03:00:00"},
    };
    expectReadings(std::begin(cases), std::end(cases));
}

} // namespace
} // namespace nordfalk
