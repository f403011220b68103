/*
 * Turns text into local clock readings, readings into instants, and instants into the minutes of a
 * day. The parsers share a position that moves forward only past what matched, and the public ones
 * refuse text left over at the end. From a reading back to instants there is no direct formula, so
 * the code takes the reading as if it were UTC, tries each offset in force nearby and keeps those
 * the zone confirms. Where none is confirmed the time was skipped, and a bisection finds the jump.
 * The day's minutes, the test for a clock change and the wording of a jump build on these two
 * searches.
 */
#include "check/local_time.hpp"

#include "calendar/calendar.hpp"

#include <algorithm>
#include <cstdio>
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
    // Only a full match moves the position; after a failure `value` may hold the digits read so
    // far, so the callers drop the whole result.
    position += width;
    return true;
}

// Leaves the position alone when the character differs, so it can also test for an optional part,
// such as the ':' before the seconds.
bool readChar(std::string_view text, std::size_t& position, char expected) {
    if (position < text.size() && text[position] == expected) {
        ++position;
        return true;
    }
    return false;
}

} // namespace

namespace {

// The date and time at the start of `text`, moving `p` past them.
std::optional<ClockReading> readLocalTime(std::string_view text, std::size_t& p) {
    ClockReading reading;
    // Looks at the fifth character of the whole text, so `p` must be 0 on entry. "2026-10-25" has
    // '-' there, "25.10.2026" has a digit.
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
    // The seconds may be left out, but once the colon is read two digits must follow: "02:30"
    // passes, "02:30:" does not.
    if (readChar(text, p, ':') && !readNumber(text, p, 2, reading.second)) {
        return std::nullopt;
    }
    // The month is checked first, so that daysInMonth is asked only about months 1 to 12. A second
    // of 60 is refused.
    if (reading.month < 1 || reading.month > 12 || reading.day < 1 ||
        reading.day > daysInMonth(reading.year, reading.month) || reading.hour > 23 ||
        reading.minute > 59 || reading.second > 59) {
        return std::nullopt;
    }
    return reading;
}

constexpr std::string_view offsetPrefix = "UTC";
constexpr std::int64_t secondsPerMinute = 60;
constexpr int minutesPerHour = 60;

// "UTC+01:00" at `p`, as utcOffsetText writes it, moving past it.
std::optional<std::int64_t> readUtcOffset(std::string_view text, std::size_t& p) {
    // substr throws when `p` lies past the end; the readers never move it further than the size,
    // and at the end it gives an empty piece that fails the comparison.
    if (text.substr(p, offsetPrefix.size()) != offsetPrefix) {
        return std::nullopt;
    }
    p += offsetPrefix.size();
    if (p >= text.size() || (text[p] != '+' && text[p] != '-')) {
        return std::nullopt;
    }
    const bool west = text[p++] == '-';
    int hours = 0;
    int minutes = 0;
    if (!readNumber(text, p, 2, hours) || !readChar(text, p, ':') ||
        !readNumber(text, p, 2, minutes) || minutes >= minutesPerHour) {
        return std::nullopt;
    }
    // The sign applies to hours and minutes together: "UTC-03:30" is -(3 * 60 + 30) * 60 = -12600
    // seconds. Hours are not limited here beyond their two digits.
    const std::int64_t offset = (std::int64_t{hours} * minutesPerHour + minutes) * secondsPerMinute;
    return west ? -offset : offset;
}

} // namespace

std::optional<ClockReading> parseLocalTime(std::string_view text) {
    std::size_t p = 0;
    std::optional<ClockReading> reading = readLocalTime(text, p);
    if (!reading || p != text.size()) {
        return std::nullopt;
    }
    return reading;
}

std::optional<GivenLocalTime> parseGivenLocalTime(std::string_view text) {
    std::size_t p = 0;
    std::optional<ClockReading> reading = readLocalTime(text, p);
    if (!reading) {
        return std::nullopt;
    }
    GivenLocalTime given{*reading, std::nullopt};
    if (p < text.size()) {
        if (!readChar(text, p, ' ')) {
            return std::nullopt;
        }
        // The blank has been taken by now, so a text that ends in a blank with no offset after it
        // is refused.
        given.utcOffset = readUtcOffset(text, p);
        if (!given.utcOffset) {
            return std::nullopt;
        }
    }
    if (p != text.size()) {
        return std::nullopt;
    }
    return given;
}

std::string utcOffsetText(std::int64_t offset) {
    // The sign is taken off before dividing, so that both parts come out non-negative: -12600
    // gives 210 minutes, printed as 03:30. Odd seconds are cut off.
    const std::int64_t minutes = (offset < 0 ? -offset : offset) / secondsPerMinute;
    char text[32];
    std::snprintf(text, sizeof text, "%.*s%c%02d:%02d", static_cast<int>(offsetPrefix.size()),
                  offsetPrefix.data(), offset < 0 ? '-' : '+',
                  static_cast<int>(minutes / minutesPerHour),
                  static_cast<int>(minutes % minutesPerHour));
    return text;
}

bool hasDateShape(std::string_view text) {
    constexpr std::string_view iso = "dddd-dd-dd";
    constexpr std::string_view german = "dd.dd.dddd";
    // std::equal with both ends given is false for different lengths, so a short text is never
    // read past its end.
    auto fits = [&](std::string_view shape) {
        return std::equal(shape.begin(), shape.end(), text.begin(), text.end(),
                          [](char wanted, char given) {
                              return wanted == 'd' ? given >= '0' && given <= '9' : given == wanted;
                          });
    };
    return fits(iso) || fits(german);
}

std::optional<ClockReading> parseLocalDate(std::string_view text) {
    if (text.size() != 10) {
        return std::nullopt;
    }
    return parseLocalTime(std::string(text) + " 00:00");
}

// localtime_r need not read TZ itself, which is why instantsOf and clockJumpOver call tzset before
// they sample offsets.
std::int64_t utcOffsetAt(std::int64_t instant) {
    std::time_t t = static_cast<std::time_t>(instant);
    std::tm local{};
    ::localtime_r(&t, &local);
    return static_cast<std::int64_t>(local.tm_gmtoff);
}

namespace {

// The local date and time read as if it were UTC: the instant it names at offset 0.
std::int64_t asIfUtc(const ClockReading& local) {
    std::tm fields{};
    // tm counts years from 1900 and months from 0: October 2026 is 126 and 9.
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    return static_cast<std::int64_t>(::timegm(&fields));
}

// No zone is more than a day off UTC, so every offset that can apply to a local time is in
// force somewhere in the two days around it; changes lie months apart, so a few samples
// find them all.
constexpr std::int64_t offsetReach = std::int64_t{27} * 3600;
// 54 hours in steps of 3 make 19 samples, both ends included.
constexpr std::int64_t sampleStep = std::int64_t{3} * 3600;

std::vector<std::int64_t> offsetsAround(std::int64_t asUtc) {
    std::vector<std::int64_t> offsets;
    for (std::int64_t t = asUtc - offsetReach; t <= asUtc + offsetReach; t += sampleStep) {
        std::int64_t offset = utcOffsetAt(t);
        if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end()) {
            offsets.push_back(offset);
        }
    }
    return offsets;
}

} // namespace

std::vector<std::int64_t> instantsOf(const ClockReading& local) {
    ::tzset();
    const std::int64_t asUtc = asIfUtc(local);
    std::vector<std::int64_t> instants;
    for (std::int64_t offset : offsetsAround(asUtc)) {
        std::int64_t instant = asUtc - offset;
        // An offset counts only if it is in force at the instant it leads to. With summer time
        // ending at 01:00 UTC, 02:30 gives 00:30 UTC at +2 h and 01:30 UTC at +1 h, and both hold.
        // With it beginning at 01:00 UTC, 01:30 UTC already has +2 h and 00:30 UTC still has +1 h,
        // so neither holds.
        if (utcOffsetAt(instant) == offset &&
            std::find(instants.begin(), instants.end(), instant) == instants.end()) {
            instants.push_back(instant);
        }
    }
    std::sort(instants.begin(), instants.end());
    return instants;
}

// Expects a local time for which instantsOf finds nothing; only then does the jump lie between the
// two bounds.
std::int64_t clockJumpOver(const ClockReading& local) {
    ::tzset();
    const std::int64_t asUtc = asIfUtc(local);
    // Read with the larger offset the time lies before the jump, with the smaller after it.
    std::vector<std::int64_t> offsets = offsetsAround(asUtc);
    std::int64_t before = asUtc - *std::max_element(offsets.begin(), offsets.end());
    std::int64_t after = asUtc - *std::min_element(offsets.begin(), offsets.end());
    const std::int64_t offsetBefore = utcOffsetAt(before);
    // Bisects to the second: `before` keeps the old offset and `after` stays past the jump. For
    // 02:30 skipped at 01:00 UTC the bounds start at 00:30 and 01:30 UTC. Once they are one second
    // apart, `after` is the first instant with the new offset.
    while (after - before > 1) {
        std::int64_t middle = before + (after - before) / 2;
        (utcOffsetAt(middle) == offsetBefore ? before : after) = middle;
    }
    return after;
}

namespace {

// "2011-12-30 00:00" for the local time `seconds` read as if it were UTC.
std::string dateAndTimeText(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm fields{};
    ::gmtime_r(&t, &fields);
    char text[64]; // room for any int in every field, which -Wformat-truncation counts
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", fields.tm_year + 1900,
                  fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min);
    return text;
}

} // namespace

std::size_t clockFaceOf(const ClockReading& reading) {
    return static_cast<std::size_t>(reading.hour) * 60 + static_cast<std::size_t>(reading.minute);
}

RealMinute realMinuteAt(std::int64_t instant) {
    RealMinute minute;
    minute.reading = clockReadingAt(instant, 0);
    // A zone's offset is whole minutes since long before the years a schedule runs in, but
    // not always: the minute begins where the local seconds are 0.
    minute.start = instant - minute.reading.second;
    minute.reading.second = 0;
    // Taken at the start of the minute, not at `instant`, so that it belongs to the same moment as
    // the reading.
    minute.utcOffset = utcOffsetAt(minute.start);
    return minute;
}

RealMinute nextRealMinute(const RealMinute& minute) {
    // Steps in real time rather than adding to the reading, so the reading may jump ahead or
    // repeat an hour.
    return realMinuteAt(minute.start + secondsPerMinute);
}

std::vector<RealMinute> minutesOfDate(const ClockReading& date) {
    ClockReading midnight = date;
    midnight.hour = 0;
    midnight.minute = 0;
    midnight.second = 0;
    std::vector<std::int64_t> instants = instantsOf(midnight);
    std::vector<RealMinute> minutes;
    // A midnight shown twice starts the walk at its first showing, a skipped one at the first
    // instant after the jump. If the whole day is skipped, that instant already has a later date
    // and no minute is kept.
    RealMinute minute = realMinuteAt(instants.empty() ? clockJumpOver(midnight) : instants.front());
    auto sameDate = [&](const ClockReading& reading) {
        return reading.year == date.year && reading.month == date.month && reading.day == date.day;
    };
    // A zone may set its clock back past midnight: the day ends where its date ends the
    // last time.
    constexpr std::int64_t longestDay = std::int64_t{50} * 3600;
    const std::int64_t searchEnd = minute.start + longestDay;
    // Goes through all 50 hours and filters by date instead of stopping at the first foreign
    // minute. An ordinary day keeps 1440 minutes, one with an hour shown twice 1500.
    for (; minute.start < searchEnd; minute = nextRealMinute(minute)) {
        if (sameDate(minute.reading)) {
            minutes.push_back(minute);
        }
    }
    return minutes;
}

bool clockChangesOn(const std::vector<RealMinute>& minutes) {
    // Comes first because the loop below indexes `minutes` by face and reads its front; an empty
    // day ends here as a change.
    if (minutes.size() != clockFaces) {
        return true;
    }
    for (std::size_t face = 0; face < clockFaces; ++face) {
        if (clockFaceOf(minutes[face].reading) != face ||
            minutes[face].utcOffset != minutes.front().utcOffset) {
            return true;
        }
    }
    return false;
}

std::string clockJumpInWords(const ClockReading& local) {
    const std::int64_t jump = clockJumpOver(local);
    // The clock face just before the jump and just after it, read as if they were UTC.
    const std::int64_t from = jump + utcOffsetAt(jump - 1);
    // Both sides use the same instant with the old and the new offset: a jump at 01:00 UTC from +1
    // h to +2 h gives 02:00 and 03:00.
    const std::int64_t to = jump + utcOffsetAt(jump);
    const std::string fromText = dateAndTimeText(from);
    const std::string toText = dateAndTimeText(to);
    constexpr std::size_t dateLength = 10; // YYYY-MM-DD
    if (fromText.compare(0, dateLength, toText, 0, dateLength) == 0) {
        return "the clock jumps from " + fromText.substr(dateLength + 1) + " to " +
               toText.substr(dateLength + 1) + " that day";
    }
    std::string words = "the clock jumps from " + fromText + " to " + toText;
    ClockReading midnight = local;
    midnight.hour = 0;
    midnight.minute = 0;
    midnight.second = 0;
    const std::int64_t dayStart = asIfUtc(midnight);
    constexpr std::int64_t secondsPerDay = 86400;
    // Both bounds are inclusive, since a jump from 2011-12-30 00:00 to 2011-12-31 00:00 meets them
    // exactly. Read as if UTC, a day is 86400 seconds whatever the zone does.
    if (from <= dayStart && to >= dayStart + secondsPerDay) {
        words += ", skipping " + dateAndTimeText(dayStart).substr(0, dateLength) + " whole";
    }
    return words;
}

} // namespace nordfalk
