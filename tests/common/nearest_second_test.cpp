/*
 * Checks the rounding just below, at and above the half second, for times before 1970 as well as
 * after.
 */
#include "common/nearest_second.hpp"

#include <gtest/gtest.h>

namespace nordfalk {
namespace {

TEST(NearestSecond, HalfASecondOrMoreRoundsUp) {
    struct Case {
        std::int64_t seconds;
        long nanoseconds;
        std::int64_t rounded;
    };
    // Nanoseconds count forward even from a negative second: -1 with 600'000'000 is -0.4 s, so it
    // rounds up to 0.
    const Case cases[] = {
        {915717600, 0, 915717600},
        {915717600, 499'999'999, 915717600},
        {915717600, 500'000'000, 915717601},
        {915717600, 999'999'999, 915717601},
        {-1, 600'000'000, 0},                      // 31.12.1969 23:59:59.60 UTC
        {-62167219201, 500'000'000, -62167219200}, // into 01.01.0000
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roundToNearestSecond(c.seconds, c.nanoseconds), c.rounded)
            << c.seconds << " s " << c.nanoseconds << " ns";
    }
}

} // namespace
} // namespace nordfalk
