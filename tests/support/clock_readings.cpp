/*
 * Builds clock values for tests from plain numbers: snapshotAtMinute supplies a fixed date to
 * snapshotAt, which passes the result of readingAt through the driver's takeClockSnapshot.
 */
#include "support/clock_readings.hpp"

#include "driver/take_clock_snapshot.hpp"

namespace nordfalk::testing {

ClockReading readingAt(int day, int month, int year, int hour, int minute, int second,
                       std::uint64_t freeBytes) {
    ClockReading reading;
    reading.day = day;
    reading.month = month;
    reading.year = year;
    reading.hour = hour;
    reading.minute = minute;
    reading.second = second;
    reading.freeBytes = freeBytes;
    return reading;
}

ClockSnapshot snapshotAt(int day, int month, int year, int hour, int minute,
                         std::uint64_t freeBytes) {
    return takeClockSnapshot(readingAt(day, month, year, hour, minute, 0, freeBytes));
}

ClockSnapshot snapshotAtMinute(int hour, int minute) {
    // Omits freeBytes, so the header's default of 0 applies.
    return snapshotAt(1, 1, 1999, hour, minute);
}

} // namespace nordfalk::testing
