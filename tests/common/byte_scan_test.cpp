#include "build_config.hpp"
#include "common/byte_scan.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace nordfalk {
namespace {

constexpr std::size_t longest = 64;    // four steps of sixteen bytes, and every way between
constexpr std::size_t alignments = 16; // every start within a step

bool isGap(char c) {
    return c == ' ' || c == '@';
}

// The scans by the plain byte loop.
std::size_t plainByteBelow(const std::vector<char>& data, std::size_t from, unsigned char limit) {
    std::size_t i = from;
    while (i < data.size() && static_cast<unsigned char>(data[i]) >= limit) {
        ++i;
    }
    return i - from;
}

std::size_t plainRepeatedGap(const std::vector<char>& data, std::size_t from) {
    for (std::size_t i = from + 1; i < data.size(); ++i) {
        if (isGap(data[i]) && isGap(data[i - 1])) {
            return i - from;
        }
    }
    return data.size() - from;
}

std::uint64_t plainMarks(const std::vector<char>& data, std::size_t from, char byte) {
    std::uint64_t marks = 0;
    for (std::size_t i = from; i < data.size(); ++i) {
        marks |= data[i] == byte ? std::uint64_t{1} << (i - from) : 0;
    }
    return marks;
}

// Calls `check` with data of every length up to `longest` placed at every alignment, in a
// store that ends with it, so that a read past the end is a read past the store: random
// bytes of `alphabet`, and each byte of `alphabet` alone at every place among `filler`.
template <typename Check>
void everyLengthAndAlignment(const std::string& alphabet, char filler, Check check) {
    std::mt19937 random(static_cast<unsigned>(alphabet.size()));
    for (std::size_t n = 0; n <= longest; ++n) {
        for (std::size_t at = 0; at < alignments; ++at) {
            std::vector<char> data(at + n, filler);
            for (int round = 0; round < 8; ++round) {
                for (std::size_t i = at; i < data.size(); ++i) {
                    data[i] = alphabet[random() % alphabet.size()];
                }
                check(data, at);
            }
            for (char c : alphabet) {
                for (std::size_t i = at; i < data.size(); ++i) {
                    std::fill(data.begin() + static_cast<std::ptrdiff_t>(at), data.end(), filler);
                    data[i] = c;
                    check(data, at);
                }
            }
        }
    }
}

// The build with the vector scans off really runs the plain loops through these tests.
TEST(ByteScan, TheBuildScansAsConfigured) {
#if defined(__SSE2__)
    constexpr bool processorCan = true;
#else
    constexpr bool processorCan = false;
#endif
    EXPECT_EQ(byteScansLookAtSixteenBytes, NORDFALK_VECTOR_SCANS == 1 && processorCan);
}

TEST(ByteScan, FindByteBelowAgreesWithThePlainLoop) {
    // The limits the program uses, the smallest and the largest, around the bytes they part.
    for (const int limit : {1, 27, 28, 128}) {
        std::string alphabet = {'\0', '\x1A', '\x1B', '\r', '\n', 'a', '\x7F', '\x80', '\xFF'};
        alphabet += static_cast<char>(limit - 1);
        alphabet += static_cast<char>(limit);
        const auto below = static_cast<unsigned char>(limit);
        everyLengthAndAlignment(
            alphabet, 'a', [below](const std::vector<char>& data, std::size_t at) {
                ASSERT_EQ(findByteBelow(data.data() + at, data.size() - at, below),
                          plainByteBelow(data, at, below))
                    << "limit " << int{below} << ", " << data.size() - at << " bytes at " << at;
            });
    }
}

TEST(ByteScan, FindRepeatedGapAgreesWithThePlainLoop) {
    everyLengthAndAlignment(" @a#", 'a', [](const std::vector<char>& data, std::size_t at) {
        ASSERT_EQ(findRepeatedGap(data.data() + at, data.size() - at), plainRepeatedGap(data, at))
            << std::string(data.begin() + static_cast<std::ptrdiff_t>(at), data.end()) << " at "
            << at;
    });
    // A gap before the start is not looked at: the scan starts at its first byte.
    const std::vector<char> data = {' ', ' ', 'a', ' ', 'b'};
    EXPECT_EQ(findRepeatedGap(data.data() + 1, data.size() - 1), data.size() - 1);
}

TEST(ByteScan, MarkByteMarksExactlyTheBytesThatAreIt) {
    static_assert(markedBytesLimit == longest, "the test covers every length markByte takes");
    everyLengthAndAlignment(
        std::string("%a\0\xa5$&", 6), 'a', [](const std::vector<char>& data, std::size_t at) {
            ASSERT_EQ(markByte(data.data() + at, data.size() - at, '%'), plainMarks(data, at, '%'))
                << data.size() - at << " bytes at " << at;
        });
    const std::string all(markedBytesLimit, '%');
    EXPECT_EQ(markByte(all.data(), all.size(), '%'), ~std::uint64_t{0});
    EXPECT_EQ(markByte(all.data(), all.size(), '$'), 0u);
}

TEST(ByteScan, ClassifySixteenBytesAgreesWithThePlainLoop) {
    std::mt19937 random(16);
    const std::string alphabet(" @#a\0\xff\t", 7);
    for (std::size_t at = 0; at < alignments; ++at) {
        std::vector<char> data(at + 16);
        for (int round = 0; round < 500; ++round) {
            for (std::size_t i = at; i < data.size(); ++i) {
                data[i] = alphabet[random() % alphabet.size()];
            }
            unsigned gaps = 0;
            unsigned separators = 0;
            for (unsigned i = 0; i < 16; ++i) {
                gaps |= isGap(data[at + i]) ? 1U << i : 0U;
                separators |= data[at + i] == '#' ? 1U << i : 0U;
            }
            const SixteenByteClasses classes = classifySixteenBytes(data.data() + at);
            ASSERT_EQ(classes.gaps, gaps) << "at " << at;
            ASSERT_EQ(classes.separators, separators) << "at " << at;
        }
    }
}

} // namespace
} // namespace nordfalk
