#include "common/fatal_error.hpp"
#include "common/text.hpp"

#include <gtest/gtest.h>

namespace nordfalk {
namespace {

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
