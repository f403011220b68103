#include "common/text.hpp"

#include "common/fatal_error.hpp"

namespace nordfalk {

void appendText(std::string& text, std::string_view piece) {
    if (text.size() > textLimit || piece.size() > textLimit - text.size()) {
        raiseFatalError(ErrorCode::invalidCall, FailPlace::textJoin);
    }
    text.append(piece);
}

std::string joinText(std::string_view a, std::string_view b) {
    std::string joined(a);
    appendText(joined, b);
    return joined;
}

void upperCase(std::string& text) {
    for (char& c : text) {
        c = upperCaseChar(c);
    }
}

std::string digitText(std::uint64_t value) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* start = end;
    do {
        *--start = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return std::string(start, end);
}

std::string numberText(std::int64_t value) {
    // Negate in unsigned arithmetic so that the smallest value has a text too.
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string text(1, value < 0 ? '-' : ' ');
    text += digitText(magnitude);
    return text;
}

} // namespace nordfalk
