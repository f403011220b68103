#include "calendar/placeholders.hpp"

#include "common/fatal_error.hpp"
#include "common/text.hpp"

namespace nordfalk {

namespace {

// The longest expanded text whose console line still fits into a text.
constexpr std::size_t expandedLimit = textLimit - decodedLinePrefix.size();

constexpr std::int64_t daysIn1999 = 365;

std::string daysLeftIn1999(const ClockSnapshot& snapshot) {
    if (snapshot.yearNumber != 1999) {
        return "0";
    }
    return digitText(static_cast<std::uint64_t>(daysIn1999 - snapshot.dayCount));
}

} // namespace

std::string expandPlaceholders(const std::string& firedText, const ClockSnapshot& snapshot,
                               Console& console) {
    std::string expandedText;
    expandedText.reserve(firedText.size());
    std::string daysLeft;
    const std::size_t n = firedText.size();
    for (std::size_t p = 0; p < n; ++p) {
        std::string_view piece(&firedText[p], 1);
        char letter = 0;
        if (firedText[p] == '%') {
            // The character after "%" is consumed whatever it is; at the end there is none.
            ++p;
            piece = std::string_view();
            if (p < n) {
                letter = upperCaseChar(firedText[p]);
                piece = std::string_view(&letter, 1);
            }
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
        }
        if (piece.size() > expandedLimit - expandedText.size()) {
            raiseFatalError(ErrorCode::invalidCall, FailPlace::expansionTooLong);
        }
        expandedText.append(piece);
    }
    writeConsoleBytes(console, decodedLinePrefix);
    writeConsoleLine(console, expandedText);
    return expandedText;
}

} // namespace nordfalk
