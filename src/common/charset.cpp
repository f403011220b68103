/*
 * Turns code page 437 text into UTF-8, Latin-1, Latin-9 or ASCII inside a buffer the caller owns.
 * A codeset name becomes a Charset through charsetNamed, and appendInCharset then takes the text
 * byte by byte: ASCII bytes pass through, while the upper half goes through cp437Upper to
 * appendCodePoint. All output ends in appendWithin, the one place that checks the room. The fill
 * count is handed in and returned, so calls can be chained and no state is kept between them.
 */
#include "common/charset.hpp"

#include <array>
#include <cstdint>

namespace nordfalk {

namespace {

// Code page 437, bytes 0x80 to 0xFF, as Unicode code points.
constexpr std::array<std::uint16_t, 128> cp437Upper = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, //
};

// Plain letters for the German ones, so that an ASCII locale still reads "Unzulaessiger".
std::string_view asciiFor(std::uint16_t codePoint) {
    switch (codePoint) {
    case 0x00E4:
        return "ae";
    case 0x00F6:
        return "oe";
    case 0x00FC:
        return "ue";
    case 0x00C4:
        return "Ae";
    case 0x00D6:
        return "Oe";
    case 0x00DC:
        return "Ue";
    case 0x00DF:
        return "ss";
    default:
        return "?";
    }
}

// Latin-9 is Latin-1 with eight other characters (the euro sign, Œ, œ, ...) in these
// places; the ones Latin-1 has there ("½", "¼", ...) it lacks.
bool inLatin9(std::uint16_t codePoint) {
    // Of these eight, cp437Upper holds only 0xBC and 0xBD: "½" stays the byte 0xBD in Latin-1 but
    // becomes "?" in Latin-9.
    switch (codePoint) {
    case 0xA4:
    case 0xA6:
    case 0xA8:
    case 0xB4:
    case 0xB8:
    case 0xBC:
    case 0xBD:
    case 0xBE:
        return false;
    default:
        return codePoint <= 0xFF;
    }
}

std::size_t appendCodePoint(std::uint16_t codePoint, Charset charset, char* out, std::size_t used,
                            std::size_t size) {
    if ((charset == Charset::latin1 && codePoint <= 0xFF) ||
        (charset == Charset::latin9 && inLatin9(codePoint))) {
        // Within these sets the code point is the byte value itself, so narrowing it loses
        // nothing.
        char byte = static_cast<char>(codePoint);
        return appendWithin(std::string_view(&byte, 1), out, used, size);
    }
    if (charset != Charset::utf8) {
        return appendWithin(asciiFor(codePoint), out, used, size);
    }
    // Three bytes are enough for any 16-bit code point.
    char bytes[3];
    // There is no one-byte form here, since the table's smallest code point is 0x00A0. "ü",
    // 0x00FC, gives 0xC3 0xBC.
    if (codePoint < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        bytes[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return appendWithin(std::string_view(bytes, 2), out, used, size);
    }
    // Four, six and six bits: 0x2500 gives 0xE2 0x94 0x80.
    bytes[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    bytes[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return appendWithin(std::string_view(bytes, 3), out, used, size);
}

// Only `a` is raised to upper case, so `b` must already be written in capitals. The range test
// covers ASCII letters alone and does not depend on the locale.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        if (x != b[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::size_t appendWithin(std::string_view bytes, char* out, std::size_t used, std::size_t size) {
    // Equality is refused as well, which keeps one byte free for the caller's final byte: with 6
    // of 8 used, one byte fits and two do not. As a piece goes in whole or not at all, a UTF-8
    // sequence is never cut, though a shorter piece may still fit after a dropped one.
    if (used + bytes.size() >= size) {
        return used;
    }
    for (char byte : bytes) {
        out[used++] = byte;
    }
    return used;
}

Charset charsetNamed(std::string_view codeset) {
    if (sameName(codeset, "UTF-8") || sameName(codeset, "UTF8")) {
        return Charset::utf8;
    }
    if (sameName(codeset, "ISO-8859-1")) {
        return Charset::latin1;
    }
    if (sameName(codeset, "ISO-8859-15")) {
        return Charset::latin9;
    }
    return Charset::ascii;
}

std::size_t appendInCharset(std::string_view cp437, Charset charset, char* out, std::size_t used,
                            std::size_t size) {
    for (char byte : cp437) {
        // Where char is signed, a byte such as 0x81 is negative and would pass the ASCII test
        // without this cast.
        auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            used = appendWithin(std::string_view(&byte, 1), out, used, size);
        } else {
            used = appendCodePoint(cp437Upper[code - 0x80], charset, out, used, size);
        }
    }
    return used;
}

} // namespace nordfalk
