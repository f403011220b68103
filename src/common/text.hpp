// The text limit and the text helpers every subsystem shares.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace nordfalk {

/// No text of the system, line or value, may hold more characters than this.
inline constexpr std::size_t textLimit = 32767;

/// Changes the letters a to z to A to Z in place; umlauts and every other byte stay.
void upperCase(std::string& text);

/// The letter a to z as A to Z; every other byte unchanged.
constexpr char upperCaseChar(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

/// Copies `bytes` to `to`, which has room for them, and returns the end of the copy: for
/// building a line piece by piece in a store taken for all of it.
inline char* copiedTo(char* to, std::string_view bytes) {
    if (!bytes.empty()) {
        std::memcpy(to, bytes.data(), bytes.size());
    }
    return to + bytes.size();
}

/// A count as bare decimal digits: the system's number text less its sign character.
std::string digitText(std::uint64_t value);

/// A count with its digits in groups of three, "32,767", as the failure line writes a
/// limit; held without the store for texts, which may be what ran out.
struct GroupedDigits {
    char text[28];
};
GroupedDigits groupedDigits(std::uint64_t value);

} // namespace nordfalk
