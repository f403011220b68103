#include "check/code_page.hpp"

#include <iconv.h>

namespace nordfalk {

namespace {

// What iconv_open gives when it cannot convert between the two sets.
// NOLINTNEXTLINE(performance-no-int-to-ptr): the C library's own value for the failure
const iconv_t noConverter = reinterpret_cast<iconv_t>(-1);

bool isContinuation(int c) {
    return c >= 0x80 && c <= 0xBF;
}

// One character in the own table's set; no character takes more than three bytes there,
// and the conversion leaves one byte free.
std::string inOwnTable(char cp437, Charset charset) {
    char shown[4];
    return std::string(
        shown, appendInCharset(std::string_view(&cp437, 1), charset, shown, 0, sizeof shown));
}

// One character as the converter gives it, or nothing when the set lacks it. No character
// of code page 437 takes more than a few bytes in any set, and the converter keeps no state
// between characters from it.
bool convertByte(iconv_t converter, char cp437, std::string& shown) {
    char out[16];
    char* in = &cp437;
    char* to = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    if (::iconv(converter, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) {
        ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
        return false;
    }
    shown.assign(out, static_cast<std::size_t>(to - out));
    return true;
}

} // namespace

ShownCharset shownCharsetNamed(std::string_view codeset) {
    ShownCharset shown;
    shown.charset = charsetNamed(codeset);
    // UTF-8 holds every character, and the own table is proven equal to the converter there.
    iconv_t converter = noConverter;
    if (shown.charset != Charset::utf8) {
        converter = ::iconv_open(std::string(codeset).c_str(), "IBM437");
    }
    for (std::size_t i = 0; i < shown.upperHalf.size(); ++i) {
        const char byte = static_cast<char>(0x80 + i);
        if (converter == noConverter || !convertByte(converter, byte, shown.upperHalf[i])) {
            shown.upperHalf[i] =
                inOwnTable(byte, converter == noConverter ? shown.charset : Charset::ascii);
        }
    }
    if (converter != noConverter) {
        ::iconv_close(converter);
    }
    return shown;
}

std::string shownText(std::string_view cp437, const ShownCharset& charset) {
    std::string shown;
    shown.reserve(cp437.size());
    for (char byte : cp437) {
        auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            shown += byte;
        } else {
            shown += charset.upperHalf[code - 0x80];
        }
    }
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
