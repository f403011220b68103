#include "calendar/placeholders.hpp"

#include "common/fatal_error.hpp"
#include "common/text.hpp"

#include <algorithm>
#include <cstring>

namespace nordfalk {

namespace {

constexpr std::int64_t daysIn1999 = 365;

std::string daysLeftIn1999(const ClockSnapshot& snapshot) {
    if (snapshot.yearNumber != 1999) {
        return "0";
    }
    return digitText(static_cast<std::uint64_t>(daysIn1999 - snapshot.dayCount));
}

} // namespace

void expandPlaceholders(std::string_view firedText, const ClockSnapshot& snapshot, Console& console,
                        std::string& expandedText) {
    constexpr std::size_t longestDaysLeft = 3; // 364 at most
    const std::size_t longestValue = std::max(
        {longestDaysLeft, snapshot.timeText.size(), snapshot.germanDate.size(),
         snapshot.longDate.size(), snapshot.weekdayName.size(), snapshot.memoryFigure.size()});
    // Every two characters of the text give at most one value, so this much room is never
    // outgrown; the limit is checked as the text grows, so room past it is never needed.
    const std::size_t n = firedText.size();
    const std::size_t room =
        std::min(n + (n / 2 + 1) * longestValue, expandedTextLimit + longestValue + 1);
    expandedText.resize(room);
    char* const start = expandedText.data();
    char* const limit = start + expandedTextLimit;
    char* out = start;
    std::string daysLeft;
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
        std::string_view piece(&letter, 1);
        switch (letter) {
        case 'T':
            piece = snapshot.timeText;
            break;
        case 'D':
            piece = snapshot.germanDate;
            break;
        case 'E':
            piece = snapshot.longDate;
            break;
        case 'N':
            piece = snapshot.weekdayName;
            break;
        case 'M':
            piece = snapshot.memoryFigure;
            break;
        case 'R':
            daysLeft = daysLeftIn1999(snapshot);
            piece = daysLeft;
            break;
        default:
            break;
        }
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
