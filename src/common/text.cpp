/*
 * Upper-cases text in place and turns counts into decimal digits, which fill a stack buffer from
 * its end because division yields the last digit first.
 */
#include "common/text.hpp"

#include "common/fatal_error.hpp"

namespace nordfalk {

void upperCase(std::string& text) {
    for (char& c : text) {
        c = upperCaseChar(c);
    }
}

std::string digitText(std::uint64_t value) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* start = end;
    do {
        *--start = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return std::string(start, end);
}

GroupedDigits groupedDigits(std::uint64_t value) {
    GroupedDigits grouped{};
    char* const end = grouped.text + sizeof grouped.text - 1; // the final NUL stays
    char* start = end;
    int inGroup = 0;
    do {
        // The comma waits until a fourth digit is certain: 999 gets none, 1000 becomes "1,000".
        if (inGroup++ == 3) {
            *--start = ',';
            inGroup = 1;
        }
        *--start = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    // The NUL moves along with the digits; source and target can overlap.
    std::memmove(grouped.text, start, static_cast<std::size_t>(end - start) + 1);
    return grouped;
}

} // namespace nordfalk
