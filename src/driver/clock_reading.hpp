#pragma once

#include <cstdint>

namespace nordfalk {

/// One reading of the platform: the local date and time as the clock shows them, and the
/// free-memory figure. Everything the run derives from it is a plain function of it.
struct ClockReading {
    int year = 1999;
    int month = 1;      // 1 to 12
    int day = 1;        // 1 to 31
    int hour = 0;       // 0 to 23
    int minute = 0;     // 0 to 59
    int second = 0;     // 0 to 60 (a leap second)
    int hundredths = 0; // 0 to 99
    std::uint64_t freeBytes = 0;
};

/// The reading rounded to the nearest second (50 hundredths or more round up), the carry
/// running through minute, hour, day, month and year, so that date and time stay one
/// instant: 31.12.1999 23:59:59.50 becomes 01.01.2000 00:00:00.
ClockReading roundClockReading(const ClockReading& reading);

/// The local date and time of an instant (honouring TZ), without the free-memory figure.
ClockReading clockReadingAt(std::int64_t seconds, long nanoseconds);

/// Reads the real clock (local time, honouring TZ) and the free memory, once.
ClockReading readPlatformClock();

/// The platform's free-memory figure: MemAvailable of /proc/meminfo, or else the
/// available physical pages times the page size.
std::uint64_t readFreeMemory();

} // namespace nordfalk
