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

std::string_view expandPlaceholders(std::string_view firedText, const ClockSnapshot& snapshot,
                                    Console& console) {
    constexpr std::size_t longestDaysLeft = 3; // 364 at most
    const std::size_t longestValue = std::max(
        {longestDaysLeft, snapshot.timeText.size(), snapshot.germanDate.size(),
         snapshot.longDate.size(), snapshot.weekdayName.size(), snapshot.memoryFigure.size()});
    // Every two characters of the text give at most one value, so this much room is never
    // outgrown; the limit is checked as the text grows, so room past it is never needed.
    // The console line is built in that room of the console's store, the pieces copied
    // into it in place; only once it is whole is it queued.
    const char* const text = firedText.data();
    const std::size_t n = firedText.size();
    const std::size_t room =
        std::min(n + (n / 2 + 1) * longestValue, expandedTextLimit + longestValue + 1);
    char* const line = consoleRoom(console, decodedLinePrefix.size() + room + 2);
    std::memcpy(line, decodedLinePrefix.data(), decodedLinePrefix.size());
    char* const first = line + decodedLinePrefix.size();
    char* const limit = first + expandedTextLimit;
    char* o = first;
    const auto put = [&o, limit](const char* piece, std::size_t size) {
        if (size > static_cast<std::size_t>(limit - o)) {
            raiseFatalError(ErrorCode::invalidCall, FailPlace::expansionTooLong);
        }
        std::memcpy(o, piece, size);
        o += size;
    };
    std::string daysLeft;
    std::size_t p = 0;
    while (p < n) {
        // The run up to the next "%" goes over as it is, in one piece.
        const void* found = std::memchr(text + p, '%', n - p);
        const std::size_t percent =
            found == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(found) - text);
        put(text + p, percent - p);
        // The character after "%" is consumed whatever it is; at the end there is none.
        if (percent + 1 >= n) {
            break;
        }
        const char letter = upperCaseChar(text[percent + 1]);
        p = percent + 2;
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
        put(piece.data(), piece.size());
    }
    o[0] = '\r';
    o[1] = '\n';
    queueConsoleRoom(console, static_cast<std::size_t>(o + 2 - line));
    return {first, static_cast<std::size_t>(o - first)};
}

} // namespace nordfalk
