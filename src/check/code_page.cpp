#include "check/code_page.hpp"

namespace nordfalk {

namespace {

bool isContinuation(int c) {
    return c >= 0x80 && c <= 0xBF;
}

} // namespace

std::string shownText(std::string_view cp437, Charset charset) {
    // No character takes more than three bytes, and the conversion leaves one byte free.
    std::string shown(cp437.size() * 3 + 1, '\0');
    shown.resize(appendInCharset(cp437, charset, shown.data(), 0, shown.size()));
    return shown;
}

std::size_t utf8SequenceAt(std::string_view text, std::size_t position) {
    auto at = [&](std::size_t i) -> int {
        return position + i < text.size() ? static_cast<unsigned char>(text[position + i]) : 0;
    };
    const int lead = at(0);
    const int second = at(1);
    // The ranges of the second byte rule out overlong forms, surrogates and code points
    // past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return isContinuation(second) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        int low = lead == 0xE0 ? 0xA0 : 0x80;
        int high = lead == 0xED ? 0x9F : 0xBF;
        return second >= low && second <= high && isContinuation(at(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        int low = lead == 0xF0 ? 0x90 : 0x80;
        int high = lead == 0xF4 ? 0x8F : 0xBF;
        return second >= low && second <= high && isContinuation(at(2)) && isContinuation(at(3))
                   ? 4
                   : 0;
    }
    return 0;
}

} // namespace nordfalk
