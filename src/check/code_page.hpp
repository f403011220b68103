#pragma once

#include "common/charset.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace nordfalk {

/// Schedule text, which is code page 437, as the user's terminal shows it: converted to
/// `charset` ("Sch\x94nen" as "Schönen" in UTF-8).
std::string shownText(std::string_view cp437, Charset charset);

/// The length of the well-formed UTF-8 sequence of two to four bytes that starts at
/// `position`, or 0: what an editor that writes UTF-8 leaves where a letter such as "ö" was
/// typed.
std::size_t utf8SequenceAt(std::string_view text, std::size_t position);

} // namespace nordfalk
