/*
 * Converts one UTF-8 character to code page 437 with iconv and returns the resulting bytes.
 */
#include "support/look_alike.hpp"

#include <gtest/gtest.h>

#include <iconv.h>

namespace nordfalk::testing {

std::string lookAlike(const std::string& utf8) {
    iconv_t converter = ::iconv_open("IBM437//TRANSLIT", "UTF-8");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)); // NOLINT(performance-no-int-to-ptr)
    std::string in = utf8;
    char out[32];
    char* from = in.data();
    char* to = out;
    std::size_t inLeft = in.size();
    std::size_t outLeft = sizeof out;
    ::iconv(converter, &from, &inLeft, &to, &outLeft);
    ::iconv_close(converter);
    // iconv moves to past each byte it writes, so its distance from out is the length of the
    // result.
    return std::string(out, static_cast<std::size_t>(to - out));
}

} // namespace nordfalk::testing
