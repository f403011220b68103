#include "common/charset.hpp"

#include <gtest/gtest.h>

#include <iconv.h>
#include <optional>
#include <string>

namespace nordfalk {
namespace {

std::string inCharset(const std::string& cp437, Charset charset) {
    char out[64];
    return std::string(out, appendInCharset(cp437, charset, out, 0, sizeof out));
}

// One byte of code page 437 as the C library converts it to `codeset`; nothing when the set
// lacks the character.
std::optional<std::string> convertedByTheCLibrary(char byte, const char* codeset) {
    iconv_t converter = ::iconv_open(codeset, "IBM437");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << codeset;
    char out[8];
    char* inPointer = &byte;
    char* outPointer = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    bool converted = ::iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) !=
                     static_cast<std::size_t>(-1);
    ::iconv_close(converter);
    if (!converted) {
        return std::nullopt;
    }
    return std::string(out, static_cast<std::size_t>(outPointer - out));
}

// The C library's own code page 437 is the reference for every byte of the upper half; a
// character the set lacks is spelt out as in ASCII.
TEST(Charset, CodePage437BecomesWhatTheCLibraryMakesOfIt) {
    struct Case {
        Charset charset;
        const char* codeset;
    };
    const Case cases[] = {
        {Charset::utf8, "UTF-8"},
        {Charset::latin1, "ISO-8859-1"},
        {Charset::latin9, "ISO-8859-15"},
    };
    for (const Case& c : cases) {
        for (int code = 0x80; code <= 0xFF; ++code) {
            const std::string byte(1, static_cast<char>(code));
            std::optional<std::string> expected = convertedByTheCLibrary(byte[0], c.codeset);
            EXPECT_EQ(inCharset(byte, c.charset),
                      expected ? *expected : inCharset(byte, Charset::ascii))
                << c.codeset << " " << code;
        }
    }
    EXPECT_EQ(inCharset("\xAB\xAC", Charset::latin1), "\xBD\xBC"); // one half, one quarter
    EXPECT_EQ(inCharset("\xAB\xAC", Charset::latin9), "??");       // Latin-9 has "oe" there
}

TEST(Charset, LocalesWithoutUnicodeStillReadTheMessage) {
    EXPECT_EQ(charsetNamed("UTF-8"), Charset::utf8);
    EXPECT_EQ(charsetNamed("utf8"), Charset::utf8);
    EXPECT_EQ(charsetNamed("iso-8859-1"), Charset::latin1);
    EXPECT_EQ(charsetNamed("ISO-8859-15"), Charset::latin9);
    EXPECT_EQ(charsetNamed("ANSI_X3.4-1968"), Charset::ascii);
    EXPECT_EQ(charsetNamed(""), Charset::ascii);
    EXPECT_EQ(inCharset("f\x81r \x84\x94\x8E\x99\x9A\xE1", Charset::latin1),
              "f\xFCr \xE4\xF6\xC4\xD6\xDC\xDF");
    EXPECT_EQ(inCharset("f\x81r \x84\x94\x8E\x99\x9A\xE1", Charset::ascii), "fuer aeoeAeOeUess");
    EXPECT_EQ(inCharset("\xB0\xC9", Charset::latin1), "??"); // box drawing has no Latin-1 form
}

} // namespace
} // namespace nordfalk
