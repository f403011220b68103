// The placeholder table and the expansion of a fired text into its console line.
#pragma once

#include "calendar/calendar.hpp"
#include "common/clock_snapshot.hpp"
#include "common/console.hpp"
#include "common/text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace nordfalk {

/// A placeholder: the letter after "%" (in either case) and the snapshot's text it stands
/// for, with the fewest and the most characters that text has on any date of the years
/// 0000 to 9999, at any time and with any free memory.
struct Placeholder {
    char letter;
    std::string ClockSnapshot::*value;
    std::size_t shortest;
    std::size_t longest;
};

namespace placeholderBounds {

constexpr std::size_t shortestName(const auto& names) {
    return std::ranges::min(names, {}, &std::string_view::size).size();
}

constexpr std::size_t longestName(const auto& names) {
    return std::ranges::max(names, {}, &std::string_view::size).size();
}

constexpr std::size_t digitCount(std::uint64_t value) {
    std::size_t count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

constexpr std::size_t timeLength = std::string_view("14:05").size();
constexpr std::size_t dateLength = std::string_view("07.01.1999").size();
// "07. " and " 1999" around the month's name.
constexpr std::size_t longDateAround = std::string_view("07.  1999").size();
// Whole thousands: the digits of the free bytes less the last three, none below 1,000.
constexpr std::size_t longestMemoryFigure =
    digitCount(std::numeric_limits<std::uint64_t>::max()) - 3;
constexpr std::size_t mostDaysLeftIn1999 = digitCount(364);

} // namespace placeholderBounds

/// Every placeholder. A new one is a row here and, where its text is new, a field of the
/// snapshot; the expansion, its bound on the widest value, the checker and the tests take
/// them from here.
inline constexpr auto placeholderTable = [] {
    using namespace placeholderBounds;
    return std::to_array<Placeholder>({
        {'T', &ClockSnapshot::timeText, timeLength, timeLength},
        {'D', &ClockSnapshot::germanDate, dateLength, dateLength},
        {'E', &ClockSnapshot::longDate, longDateAround + shortestName(monthNameTable),
         longDateAround + longestName(monthNameTable)},
        {'N', &ClockSnapshot::weekdayName, shortestName(weekdayNameTable),
         longestName(weekdayNameTable)},
        {'M', &ClockSnapshot::memoryFigure, 0, longestMemoryFigure},
        {'R', &ClockSnapshot::daysLeftText, 1, mostDaysLeftIn1999},
    });
}();

/// The placeholder a character after "%" names (either case), or nullptr.
constexpr const Placeholder* placeholderOf(char letter) {
    const char upper = upperCaseChar(letter);
    for (const Placeholder& placeholder : placeholderTable) {
        if (placeholder.letter == upper) {
            return &placeholder;
        }
    }
    return nullptr;
}

/// The console line of a fired entry starts with this.
inline constexpr std::string_view decodedLinePrefix = "Decoded line: ";

/// The longest expanded text whose console line still fits into a text.
inline constexpr std::size_t expandedTextLimit = textLimit - decodedLinePrefix.size();

/// `firedText` with every placeholder of the table replaced by its text in `snapshot`, the
/// letter in either case. Any other character after "%" stands for itself, upper-cased; a
/// "%" at the end is dropped. Inserted values are not scanned again. Prints
/// "Decoded line: " and the result.
/// The result is built straight into the console's store and returned as a view of it,
/// which holds until the console is written to again (also when the console is broken).
/// Error 5, with nothing printed, when the result or its console line passes a text.
std::string_view expandPlaceholders(std::string_view firedText, const ClockSnapshot& snapshot,
                                    Console& console);

/// The same expansion with the limit checked at every piece, whatever the text. A text
/// whose longest possible expansion fits is written by `expandPlaceholders` without those
/// checks; this is what it must equal.
std::string_view expandPlaceholdersPieceByPiece(std::string_view firedText,
                                                const ClockSnapshot& snapshot, Console& console);

} // namespace nordfalk
