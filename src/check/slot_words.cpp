#include "check/slot_words.hpp"

#include "common/text.hpp"
#include "driver/take_clock_snapshot.hpp"
#include "schedule/time_slot.hpp"

namespace nordfalk {

namespace {

std::string upperField(std::string_view slot, std::size_t start) {
    std::string field(slot.substr(start, 2));
    upperCase(field);
    return field;
}

bool isWildcard(const std::string& field) {
    return field == "XX";
}

// Why a two-character field names no clock value up to `last`, or the empty text.
std::string fieldProblem(const std::string& field, const char* name, int last) {
    if (isWildcard(field)) {
        return {};
    }
    bool digits = field.size() == 2 && field[0] >= '0' && field[0] <= '9' && field[1] >= '0' &&
                  field[1] <= '9';
    if (digits && (field[0] - '0') * 10 + (field[1] - '0') <= last) {
        return {};
    }
    std::string problem = std::string(name) + " '" + field + "' is ";
    problem += digits ? "past " + digitText(static_cast<std::uint64_t>(last))
                      : std::string("neither two digits nor XX");
    return problem;
}

} // namespace

MinutesOfADay minutesOfADay() {
    MinutesOfADay day;
    day.minutes.reserve(std::size_t{24} * 60);
    for (int hour = 0; hour < 24; ++hour) {
        for (int minute = 0; minute < 60; ++minute) {
            ClockReading reading;
            reading.hour = hour;
            reading.minute = minute;
            day.minutes.push_back(takeClockSnapshot(reading));
        }
    }
    return day;
}

bool slotEverMatches(MinutesOfADay& day, const std::string& slot) {
    auto known = day.everMatches.find(slot);
    if (known != day.everMatches.end()) {
        return known->second;
    }
    const std::string probe = slot + "x"; // a text, so that a match shows
    bool matches = false;
    for (const ClockSnapshot& minute : day.minutes) {
        if (!matchTimeSlot(probe, minute).empty()) {
            matches = true;
            break;
        }
    }
    day.everMatches.emplace(slot, matches);
    return matches;
}

std::string whySlotNeverMatches(std::string_view slot) {
    if (slot.size() < timeSlotLength) {
        return "it is shorter than HH:MM#";
    }
    if (slot[2] != ':') {
        return "its third character must be ':'";
    }
    if (slot[5] != '#') {
        return "its sixth character must be '#'";
    }
    std::string problem = fieldProblem(upperField(slot, 0), "hour", 23);
    if (problem.empty()) {
        problem = fieldProblem(upperField(slot, 3), "minute", 59);
    }
    return problem.empty() ? "it names no time of day" : problem;
}

namespace {

// Reads an hour or minute field of one or two digits, or XX, at `position`, moving past
// it; `value` is its two-character form, `short` whether it had one digit.
bool readSlotField(std::string_view rest, std::size_t& position, int last, std::string& value,
                   bool& oneDigit) {
    std::string field = upperField(rest, position);
    if (isWildcard(field)) {
        value = field;
        position += 2;
        return true;
    }
    std::size_t digits = 0;
    int number = 0;
    while (digits < 2 && position + digits < rest.size() && rest[position + digits] >= '0' &&
           rest[position + digits] <= '9') {
        number = number * 10 + (rest[position + digits] - '0');
        ++digits;
    }
    if (digits == 0 || number > last) {
        return false;
    }
    position += digits;
    oneDigit = oneDigit || digits == 1;
    value =
        std::string(1, static_cast<char>('0' + number / 10)) + static_cast<char>('0' + number % 10);
    return true;
}

} // namespace

std::string twoDigitSlot(std::string_view rest) {
    std::size_t position = 0;
    std::string hour;
    std::string minute;
    bool oneDigit = false;
    if (!readSlotField(rest, position, 23, hour, oneDigit) || position >= rest.size() ||
        rest[position] != ':' || !readSlotField(rest, ++position, 59, minute, oneDigit) ||
        !oneDigit) {
        return {};
    }
    // The run has dropped one "#" at the end of the line: a rest may end where it stood.
    if (position < rest.size() && rest[position] != '#') {
        return {};
    }
    return hour + ":" + minute + "#";
}

std::string twoDigitHint(std::string_view rest) {
    std::string meant = twoDigitSlot(rest);
    return meant.empty() ? std::string() : "; hours and minutes take two digits: '" + meant + "'";
}

namespace {

// The two forms differ in how a minute of every hour and a minute of the day are said.
std::string slotWords(std::string_view slot, bool shortForm) {
    std::string hour = upperField(slot, 0);
    std::string minute = upperField(slot, 3);
    if (isWildcard(hour) && isWildcard(minute)) {
        return "every minute";
    }
    if (isWildcard(hour)) {
        return (shortForm ? "at :" : "at minute ") + minute + " of every hour";
    }
    if (isWildcard(minute)) {
        return "every minute from " + hour + ":00 to " + hour + ":59";
    }
    return (shortForm ? "" : "daily at ") + hour + ":" + minute;
}

} // namespace

std::string slotInWords(std::string_view slot) {
    return slotWords(slot, false);
}

std::string slotInShortWords(std::string_view slot) {
    return slotWords(slot, true);
}

} // namespace nordfalk
