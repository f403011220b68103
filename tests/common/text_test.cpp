#include "common/fatal_error.hpp"
#include "common/text.hpp"

#include <gtest/gtest.h>

namespace nordfalk {
namespace {

ErrorCode errorOf(void (*step)()) {
    try {
        step();
    } catch (const FatalError& error) {
        return error.code;
    }
    ADD_FAILURE() << "no fatal error raised";
    return ErrorCode::pathAccessError;
}

TEST(Text, JoiningStopsPastTheTextLimit) {
    std::string text(textLimit - 1, 'a');
    appendText(text, "b");
    EXPECT_EQ(text.size(), textLimit);
    EXPECT_EQ(text.back(), 'b');
    EXPECT_EQ(errorOf([] {
                  std::string full(textLimit, 'a');
                  appendText(full, "b");
              }),
              ErrorCode::invalidCall);
    EXPECT_EQ(errorOf([] {
                  std::string half(20000, 'a');
                  appendText(half, std::string(12768, 'b'));
              }),
              ErrorCode::invalidCall);
}

TEST(Text, UpperCaseChangesOnlyAToZ) {
    std::string text = "abz AZ 09 @#% \x84\x81\x94 `{";
    upperCase(text);
    EXPECT_EQ(text, "ABZ AZ 09 @#% \x84\x81\x94 `{");
}

TEST(Text, CountsAreBareDigits) {
    EXPECT_EQ(digitText(0), "0");
    EXPECT_EQ(digitText(27), "27");
    EXPECT_EQ(digitText(9999999), "9999999");
    EXPECT_EQ(digitText(100000), "100000");
    EXPECT_EQ(digitText(18446744073709551615ULL), "18446744073709551615");
}

} // namespace
} // namespace nordfalk
