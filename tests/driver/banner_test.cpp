/*
 * Captures what printBanner writes to a console and compares it byte for byte, including the CR LF
 * pairs that form the empty lines.
 */
#include "build_config.hpp"
#include "driver/banner.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

namespace nordfalk {
namespace {

TEST(Banner, EmptyLineNameAndAddressEmptyLine) {
    testing::CapturedConsole captured;
    printBanner(captured.console);
    EXPECT_EQ(captured.bytes(),
              std::string("\r\nNordFalk V1.0i von ") + NORDFALK_AUTHOR_ADDRESS_TEXT + "\r\n\r\n");
}

} // namespace
} // namespace nordfalk
