#include "common/byte_scan.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace nordfalk {
namespace {

// Every length up to the limit, so that each way through the sixteen-byte steps and the
// overlapping last step is taken, with the byte at every place, its neighbours and none.
TEST(ByteScan, MarkByteMarksExactlyTheBytesThatAreIt) {
    std::mt19937 random(64);
    const char alphabet[] = {'%', 'a', '\0', '\xa5', '$', '&'};
    for (std::size_t n = 0; n <= markedBytesLimit; ++n) {
        for (int round = 0; round < 200; ++round) {
            std::string data(n, 'a');
            for (char& c : data) {
                c = alphabet[random() % sizeof alphabet];
            }
            std::uint64_t plain = 0;
            for (std::size_t i = 0; i < n; ++i) {
                plain |= data[i] == '%' ? std::uint64_t{1} << i : 0;
            }
            ASSERT_EQ(markByte(data.data(), n, '%'), plain) << n << ": " << data;
        }
    }
    const std::string all(markedBytesLimit, '%');
    EXPECT_EQ(markByte(all.data(), all.size(), '%'), ~std::uint64_t{0});
    EXPECT_EQ(markByte(all.data(), all.size(), '$'), 0u);
}

} // namespace
} // namespace nordfalk
