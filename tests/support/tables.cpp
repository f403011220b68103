/*
 * Looks up table rows for tests and builds strings of exact length; a missing row is recorded as a
 * test failure.
 */
#include "support/tables.hpp"

#include <gtest/gtest.h>

namespace nordfalk::testing {

const Keyword& keywordNamed(std::string_view name) {
    const Keyword* keyword = keywordOf(name);
    EXPECT_NE(keyword, nullptr) << "no keyword " << name;
    // EXPECT_NE does not end the function, so the first row stands in to give the reference a
    // target.
    return keyword != nullptr ? *keyword : keywords.front();
}

const Placeholder& placeholderNamed(char letter) {
    const Placeholder* placeholder = placeholderOf(letter);
    EXPECT_NE(placeholder, nullptr) << "no placeholder %" << letter;
    return placeholder != nullptr ? *placeholder : placeholderTable.front();
}

std::string textExpandingTo(std::size_t length, std::string_view letters, Values values) {
    std::size_t round = 0;
    for (char letter : letters) {
        const Placeholder& placeholder = placeholderNamed(letter);
        round += values == Values::shortest ? placeholder.shortest : placeholder.longest;
    }
    std::string text;
    std::size_t expanded = 0;
    // Only whole rounds fit: with a round of 5 and a length of 12, two go in and two "x" follow. A
    // round of 0 would loop forever.
    while (round > 0 && expanded + round <= length) {
        for (char letter : letters) {
            text += '%';
            text += letter;
        }
        expanded += round;
    }
    return text + std::string(length - expanded, 'x');
}

std::string exportPrefix(const std::string& entryNumber) {
    return "export -a nf_" + entryNumber + ".s02 ";
}

std::string sendTextWithExportLine(std::size_t length, const std::string& entryNumber) {
    const std::size_t prefix = exportPrefix(entryNumber).size();
    EXPECT_GE(length, prefix);
    // `length` leaves out the "###": for entry "7" the prefix is 19, so 100 gives 81 "f".
    return "###" + std::string(length - prefix, 'f');
}

std::string withThousandsSeparators(std::size_t value) {
    std::string digits = std::to_string(value);
    // Working from the right keeps later positions unshifted; stopping at 3 spares "100" a leading
    // comma.
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

} // namespace nordfalk::testing
