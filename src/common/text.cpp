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

} // namespace nordfalk
