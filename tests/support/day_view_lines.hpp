#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace nordfalk::testing {

/// The width a terminal gives, which every line of the checker's day view keeps within.
inline constexpr std::size_t terminalColumns = 80;

/// The lines of `output` wider than `terminalColumns`, a column a byte or, with `utf8`, a
/// column a character.
std::vector<std::string> linesTooWide(const std::string& output, bool utf8 = false);

/// The day view with its wrapped lines put together again: a line that begins with four
/// blanks (other than the row of minute columns) continues the one before it, after a blank,
/// or straight on where that line is full: only a word too long for a line fills it.
std::string unwrapped(const std::string& output);

} // namespace nordfalk::testing
