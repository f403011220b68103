#include "check/local_time.hpp"

#include "calendar/calendar.hpp"

#include <ctime>

namespace nordfalk {

namespace {

// Reads exactly `width` digits at `position`, moving past them.
bool readNumber(std::string_view text, std::size_t& position, std::size_t width, int& value) {
    if (position + width > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        char c = text[position + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    position += width;
    return true;
}

bool readChar(std::string_view text, std::size_t& position, char expected) {
    if (position < text.size() && text[position] == expected) {
        ++position;
        return true;
    }
    return false;
}

} // namespace

std::optional<ClockReading> parseLocalTime(std::string_view text) {
    ClockReading reading;
    std::size_t p = 0;
    bool isoDate = text.size() > 4 && text[4] == '-';
    bool dateRead = isoDate ? readNumber(text, p, 4, reading.year) && readChar(text, p, '-') &&
                                  readNumber(text, p, 2, reading.month) && readChar(text, p, '-') &&
                                  readNumber(text, p, 2, reading.day)
                            : readNumber(text, p, 2, reading.day) && readChar(text, p, '.') &&
                                  readNumber(text, p, 2, reading.month) && readChar(text, p, '.') &&
                                  readNumber(text, p, 4, reading.year);
    if (!dateRead || !readChar(text, p, ' ') || !readNumber(text, p, 2, reading.hour) ||
        !readChar(text, p, ':') || !readNumber(text, p, 2, reading.minute)) {
        return std::nullopt;
    }
    if (p < text.size() && (!readChar(text, p, ':') || !readNumber(text, p, 2, reading.second))) {
        return std::nullopt;
    }
    if (p != text.size() || reading.month < 1 || reading.month > 12 || reading.day < 1 ||
        reading.day > daysInMonth(reading.year, reading.month) || reading.hour > 23 ||
        reading.minute > 59 || reading.second > 59) {
        return std::nullopt;
    }
    return reading;
}

std::int64_t instantOf(const ClockReading& reading) {
    std::tm local{};
    local.tm_year = reading.year - 1900;
    local.tm_mon = reading.month - 1;
    local.tm_mday = reading.day;
    local.tm_hour = reading.hour;
    local.tm_min = reading.minute;
    local.tm_sec = reading.second;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

} // namespace nordfalk
