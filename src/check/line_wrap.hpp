#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nordfalk {

/// The width the checker's day view keeps every line within.
inline constexpr std::size_t lineWidth = 80;

/// What a wrapped line's later lines begin with.
inline constexpr std::string_view wrapIndent = "    ";

/// The columns `text` takes on a terminal: a column a byte, or a column a character where
/// `utf8` (a UTF-8 sequence is one character).
std::size_t columnsOf(std::string_view text, bool utf8);

/// `units` joined by blanks into lines of at most `lineWidth` columns; each line after the
/// first begins with `wrapIndent`. A line broken between two units is shorter than
/// `lineWidth`; only a unit longer than a line holds fills lines to the last column and is
/// broken there, so that a full line always goes on in the next. The lines end in "\n".
std::string wrappedUnits(const std::vector<std::string_view>& units, bool utf8);

/// `line` wrapped at its blanks, as wrappedUnits wraps its words.
std::string wrappedAtBlanks(std::string_view line, bool utf8);

} // namespace nordfalk
