// The clock's instant rounded to the nearest whole second.
#pragma once

#include <cstdint>

namespace nordfalk {

/// The whole second nearest to an instant of the clock, `seconds` since the epoch plus
/// `nanoseconds` (0 to 999,999,999): half a second or more rounds up. A run works with
/// this one second, turned into local date and time only afterwards, so that the minute
/// it matches is one the local clock really shows, also next to a daylight-saving change.
std::int64_t roundToNearestSecond(std::int64_t seconds, long nanoseconds);

} // namespace nordfalk
