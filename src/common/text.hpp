#pragma once

#include <cstdint>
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

/// A count as bare decimal digits: the system's number text less its sign character.
std::string digitText(std::uint64_t value);

} // namespace nordfalk
