#include "driver/clock_reading.hpp"

#include "common/nearest_second.hpp"

#include <ctime>

namespace nordfalk {

// The instant goes through time_t: one of 32 bits would end on 19 January 2038. A 32-bit
// system gives a program a 64-bit one when the build asks for it (-D_TIME_BITS=64), as
// this one's does.
static_assert(sizeof(std::time_t) >= 8, "dates past 2038 need a 64-bit time_t");

ClockReading clockReadingAt(std::int64_t seconds, long nanoseconds) {
    ::tzset();
    // Rounded before it becomes local time: rounding local fields would carry into a minute
    // that a daylight-saving change skips, or one that comes an hour later.
    std::time_t instant = static_cast<std::time_t>(roundToNearestSecond(seconds, nanoseconds));
    std::tm local{};
    ::localtime_r(&instant, &local);
    ClockReading reading;
    reading.year = local.tm_year + 1900;
    reading.month = local.tm_mon + 1;
    reading.day = local.tm_mday;
    reading.hour = local.tm_hour;
    reading.minute = local.tm_min;
    reading.second = local.tm_sec;
    reading.utcOffset = local.tm_gmtoff;
    return reading;
}

} // namespace nordfalk
