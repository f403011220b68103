#include "driver/clock_reading.hpp"

#include "calendar/calendar.hpp"

namespace nordfalk {

ClockReading roundClockReading(const ClockReading& reading) {
    ClockReading rounded = reading;
    rounded.hundredths = 0;
    if (reading.hundredths < 50) {
        return rounded;
    }
    // A leap second (:60) rounds up into the next minute just the same.
    if (++rounded.second < 60) {
        return rounded;
    }
    rounded.second = 0;
    if (++rounded.minute < 60) {
        return rounded;
    }
    rounded.minute = 0;
    if (++rounded.hour < 24) {
        return rounded;
    }
    rounded.hour = 0;
    if (++rounded.day <= daysInMonth(rounded.year, rounded.month)) {
        return rounded;
    }
    rounded.day = 1;
    if (++rounded.month <= 12) {
        return rounded;
    }
    rounded.month = 1;
    ++rounded.year;
    return rounded;
}

} // namespace nordfalk
