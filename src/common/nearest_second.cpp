/*
 * Rounds with one integer comparison against half a second.
 */
#include "common/nearest_second.hpp"

namespace nordfalk {

namespace {

constexpr long halfSecond = 500'000'000;

} // namespace

std::int64_t roundToNearestSecond(std::int64_t seconds, long nanoseconds) {
    // 10 s with 499,999,999 ns stays 10; with 500,000,000 it gives 11.
    return nanoseconds >= halfSecond ? seconds + 1 : seconds;
}

} // namespace nordfalk
