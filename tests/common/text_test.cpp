/*
 * Checks upper-casing in place and two ways of printing unsigned 64-bit counts, bare or grouped,
 * against literal text up to the largest value.
 */
#include "common/fatal_error.hpp"
#include "common/text.hpp"

#include <gtest/gtest.h>

namespace nordfalk {
namespace {

TEST(Text, UpperCaseChangesOnlyAToZ) {
    // The backtick and the brace are the ASCII neighbours of a and z, and bytes from 0x80 up must
    // also pass through unchanged.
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

TEST(Text, LimitsInGroupsOfThreeDigits) {
    struct Case {
        std::uint64_t value;
        const char* grouped;
    };
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {32767, "32,767"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {18446744073709551615ULL, "18,446,744,073,709,551,615"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(groupedDigits(c.value).text, c.grouped);
    }
}

} // namespace
} // namespace nordfalk
