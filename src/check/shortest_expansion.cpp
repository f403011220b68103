#include "check/shortest_expansion.hpp"

#include "calendar/calendar.hpp"
#include "calendar/placeholders.hpp"
#include "common/fatal_error.hpp"
#include "common/text.hpp"
#include "driver/take_clock_snapshot.hpp"
#include "output/message_assembly.hpp"
#include "schedule/word_splitter.hpp"

#include <algorithm>

namespace nordfalk {

namespace {

std::size_t shortestName(const auto& table) {
    return std::min_element(
               table.begin(), table.end(),
               [](std::string_view a, std::string_view b) { return a.size() < b.size(); })
        ->size();
}

} // namespace

ClockSnapshot shortestValuesSnapshot() {
    // Time and date texts have one width; the long date is shortest in the month with the
    // shortest name, the weekday on the day with the shortest name; the days left in 1999
    // are "0" in every other year; no free memory leaves %M empty. The first day after 1999
    // that has both shortest names is such a day.
    const std::size_t monthName = shortestName(monthNameTable);
    const std::size_t weekdayName = shortestName(weekdayNameTable);
    ClockReading reading;
    reading.year = 2000;
    reading.freeBytes = 0;
    for (;;) {
        ClockSnapshot snapshot = takeClockSnapshot(reading);
        if (snapshot.monthName.size() == monthName && snapshot.weekdayName.size() == weekdayName) {
            return snapshot;
        }
        if (++reading.day > daysInMonth(reading.year, reading.month)) {
            reading.day = 1;
            if (++reading.month > 12) {
                reading.month = 1;
                ++reading.year;
            }
        }
    }
}

AlwaysTooLong alwaysTooLong(std::string_view text, EntryWrites writes,
                            const std::string& entryNumber, const ClockSnapshot& shortest) {
    AlwaysTooLong result;
    Console nowhere;
    nowhere.broken = true; // the checker shows no "Decoded line: "
    std::string expanded;
    try {
        expanded = expandPlaceholders(text, shortest, nowhere);
    } catch (const FatalError& error) {
        if (error.code != ErrorCode::invalidCall) {
            throw;
        }
        result.expandedText = true;
        return result;
    }
    if (writes != EntryWrites::message) {
        return result; // its one command line is at most a prefix longer than the text
    }
    const std::size_t prefix = exportLine(entryNumber, "").size();
    std::string field = expanded;
    std::string rest;
    for (std::size_t number = 1;; ++number) {
        splitFirstWord(field, rest);
        if (number > 3 && prefix + field.size() > textLimit) {
            result.exportField = number;
            result.exportLineLength = prefix + field.size();
            return result;
        }
        if (rest.empty()) {
            return result;
        }
        field.swap(rest);
    }
}

} // namespace nordfalk
