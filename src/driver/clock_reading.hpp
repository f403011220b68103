// The platform as a run reads it once: the local date and time of its instant and the free memory.
#pragma once

#include <cstdint>

namespace nordfalk {

/// What a run knows of the platform: the local date and time of its instant, already
/// rounded to the whole second, and the free-memory figure. Everything the run derives
/// from it is a plain function of it.
struct ClockReading {
    int year = 1999;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;   // 0 to 23
    int minute = 0; // 0 to 59
    int second = 0; // 0 to 60 (a leap second)
    std::uint64_t freeBytes = 0;
    std::int64_t utcOffset = 0; // the offset of that local time from UTC, in seconds
};

/// The local date and time (honouring TZ) of an instant, `seconds` since the epoch plus
/// `nanoseconds`, rounded to the nearest second first: 31.12.1999 23:59:59.50 gives
/// 01.01.2000 00:00:00, and in Europe/Berlin 29.03.2026 01:59:59.60 CET gives 03:00:00
/// CEST. Without the free-memory figure.
ClockReading clockReadingAt(std::int64_t seconds, long nanoseconds);

/// Reads the real clock and the free memory, once.
ClockReading readPlatformClock();

/// The platform's free-memory figure: MemAvailable of /proc/meminfo, or else the
/// available physical pages times the page size.
std::uint64_t readFreeMemory();

} // namespace nordfalk
