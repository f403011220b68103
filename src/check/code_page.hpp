// Code page 437 shown in the locale's character set, for the checker's messages.
#pragma once

#include "common/charset.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace nordfalk {

/// How the checker shows code page 437 in the locale's character set: each byte of the
/// upper half as the C library's converter gives it, or spelt out in ASCII ("ae", "?")
/// where the set lacks the character.
struct ShownCharset {
    Charset charset = Charset::ascii; // utf8 where UTF-8 in a text can be shown as it is
    std::array<std::string, 128> upperHalf;
};

/// The way to show text in the set a locale's codeset name ("UTF-8", "ISO-8859-15",
/// "ISO-8859-7", ...) names. A set the converter does not know is shown as `charsetNamed`
/// says.
ShownCharset shownCharsetNamed(std::string_view codeset);

/// Schedule text, which is code page 437, as the user's terminal shows it: converted to
/// `charset` ("Sch\x94nen" as "Schönen" in UTF-8).
std::string shownText(std::string_view cp437, const ShownCharset& charset);

/// The length of the well-formed UTF-8 sequence of two to four bytes that starts at
/// `position`, or 0: what an editor that writes UTF-8 leaves where a letter such as "ö" was
/// typed.
std::size_t utf8SequenceAt(std::string_view text, std::size_t position);

} // namespace nordfalk
