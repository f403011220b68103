// Code page 437 text in the locale's character set, without the store for texts.
#pragma once

#include <cstddef>
#include <string_view>

namespace nordfalk {

/// The character sets text for a person is converted to: the console and the files are
/// code page 437, but a sysop reads standard error (a cron mail, the journal) and the
/// checker's findings in the locale's set. This table needs no store, so that a failure
/// line can be written when memory has run out; the checker shows other sets through the C
/// library's converter.
enum class Charset { utf8, latin1, latin9, ascii };

/// The set a locale's codeset name stands for ("UTF-8", "ISO-8859-1", "ISO-8859-15"); ascii
/// for any other, which keeps a line readable everywhere.
Charset charsetNamed(std::string_view codeset);

/// Appends the code page 437 text to `out` (which holds `used` of `size` bytes) in
/// `charset` and returns the new count. Bytes that do not fit are dropped.
std::size_t appendInCharset(std::string_view cp437, Charset charset, char* out, std::size_t used,
                            std::size_t size);

/// Appends `bytes` to `out` (which holds `used` of `size` bytes) when they fit with room to
/// spare for a final byte, and returns the new count; bytes that do not fit are dropped
/// whole. Needs no store for texts, which may be what ran out.
std::size_t appendWithin(std::string_view bytes, char* out, std::size_t used, std::size_t size);

} // namespace nordfalk
