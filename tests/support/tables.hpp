#pragma once

#include "calendar/placeholders.hpp"
#include "schedule/keywords.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace nordfalk::testing {

// What tests take from the program's tables and limits, so that a test at a boundary stays
// at it when a limit or a placeholder changes.

/// The keyword row of `name`; fails the test when there is none.
const Keyword& keywordNamed(std::string_view name);

/// The placeholder row of `letter`; fails the test when there is none.
const Placeholder& placeholderNamed(char letter);

/// Which value of each placeholder a text is measured with.
enum class Values { shortest, longest };

/// "%" and each of `letters`, again and again, then plain "x": a text that expands to
/// exactly `length` characters when every placeholder gives its shortest (or longest)
/// value.
std::string textExpandingTo(std::size_t length, std::string_view letters, Values values);

/// The start of the export line of message `entryNumber`, as the mailbox system's
/// commands spell it: "export -a nf_<n>.s02 ".
std::string exportPrefix(const std::string& entryNumber);

/// A SEND text whose recipient, lifetime and title are empty and whose one further field
/// gives an export line of `length` characters for message `entryNumber`.
std::string sendTextWithExportLine(std::size_t length, const std::string& entryNumber);

/// A count as the failure line writes a limit: digits in groups of three, "32,767".
std::string withThousandsSeparators(std::size_t value);

} // namespace nordfalk::testing
