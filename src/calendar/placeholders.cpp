#include "calendar/placeholders.hpp"

#include "common/fatal_error.hpp"
#include "common/text.hpp"

#include <algorithm>
#include <cstring>

namespace nordfalk {

namespace {

// The longest expanded text whose console line still fits into a text.
constexpr std::size_t expandedLimit = textLimit - decodedLinePrefix.size();

constexpr std::int64_t daysIn1999 = 365;

// The letters that name a value, in the order of the values below.
constexpr std::string_view placeholderLetters = "TDENMR";

std::string daysLeftIn1999(const ClockSnapshot& snapshot) {
    if (snapshot.yearNumber != 1999) {
        return "0";
    }
    return digitText(static_cast<std::uint64_t>(daysIn1999 - snapshot.dayCount));
}

} // namespace

void expandPlaceholders(std::string_view firedText, const ClockSnapshot& snapshot, Console& console,
                        std::string& expandedText) {
    const std::string daysLeft = daysLeftIn1999(snapshot);
    const std::string_view values[] = {snapshot.timeText,     snapshot.germanDate,
                                       snapshot.longDate,     snapshot.weekdayName,
                                       snapshot.memoryFigure, daysLeft};
    std::size_t longestValue = 1;
    for (std::string_view value : values) {
        longestValue = std::max(longestValue, value.size());
    }
    // Every two characters of the text give at most one value, so this much room is never
    // outgrown; the limit is checked as the text grows, so room past it is never needed.
    const std::size_t n = firedText.size();
    std::size_t room = std::min(n + (n / 2 + 1) * longestValue, expandedLimit + longestValue + 1);
    expandedText.resize(room);
    char* const start = expandedText.data();
    char* const limit = start + expandedLimit;
    char* out = start;
    for (std::size_t p = 0; p < n; ++p) {
        char c = firedText[p];
        if (c != '%') {
            if (out == limit) {
                raiseFatalError(ErrorCode::invalidCall, FailPlace::expansionTooLong);
            }
            *out++ = c;
            continue;
        }
        // The character after "%" is consumed whatever it is; at the end there is none.
        if (++p == n) {
            break;
        }
        char letter = upperCaseChar(firedText[p]);
        std::size_t value = placeholderLetters.find(letter);
        std::string_view piece =
            value == std::string_view::npos ? std::string_view(&letter, 1) : values[value];
        if (piece.size() > static_cast<std::size_t>(limit - out)) {
            raiseFatalError(ErrorCode::invalidCall, FailPlace::expansionTooLong);
        }
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    }
    expandedText.resize(static_cast<std::size_t>(out - start));
    writeConsoleBytes(console, decodedLinePrefix);
    writeConsoleLine(console, expandedText);
}

} // namespace nordfalk
