#include "common/charset.hpp"

#include <gtest/gtest.h>

#include <iconv.h>
#include <string>

namespace nordfalk {
namespace {

std::string inCharset(const std::string& cp437, Charset charset) {
    char out[64];
    return std::string(out, appendInCharset(cp437, charset, out, 0, sizeof out));
}

// The C library's own code page 437 is the reference for every byte of the upper half.
TEST(Charset, CodePage437BecomesTheUtf8OfTheCLibrary) {
    iconv_t converter = ::iconv_open("UTF-8", "IBM437");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    for (int code = 0x80; code <= 0xFF; ++code) {
        char in = static_cast<char>(code);
        char out[8];
        char* inPointer = &in;
        char* outPointer = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        ASSERT_NE(::iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft),
                  static_cast<std::size_t>(-1));
        EXPECT_EQ(inCharset(std::string(1, in), Charset::utf8),
                  std::string(out, static_cast<std::size_t>(outPointer - out)))
            << code;
    }
    ::iconv_close(converter);
}

TEST(Charset, LocalesWithoutUnicodeStillReadTheMessage) {
    EXPECT_EQ(charsetNamed("UTF-8"), Charset::utf8);
    EXPECT_EQ(charsetNamed("utf8"), Charset::utf8);
    EXPECT_EQ(charsetNamed("ISO-8859-15"), Charset::latin1);
    EXPECT_EQ(charsetNamed("ANSI_X3.4-1968"), Charset::ascii);
    EXPECT_EQ(charsetNamed(""), Charset::ascii);
    EXPECT_EQ(inCharset("f\x81r \x84\x94\x8E\x99\x9A\xE1", Charset::latin1),
              "f\xFCr \xE4\xF6\xC4\xD6\xDC\xDF");
    EXPECT_EQ(inCharset("f\x81r \x84\x94\x8E\x99\x9A\xE1", Charset::ascii), "fuer aeoeAeOeUess");
    EXPECT_EQ(inCharset("\xB0\xC9", Charset::latin1), "??"); // box drawing has no Latin-1 form
}

} // namespace
} // namespace nordfalk
