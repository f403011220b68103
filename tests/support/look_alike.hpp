// What the C library's converter makes of a character code page 437 lacks.
#pragma once

#include <string>

namespace nordfalk::testing {

/// The code page 437 bytes that the C library's converter (IBM437//TRANSLIT) makes of the
/// UTF-8 character `utf8`: the rule nordfalk-edit and the vim file type follow, asked of
/// the converter itself.
std::string lookAlike(const std::string& utf8);

} // namespace nordfalk::testing
