#pragma once

#include <cstdint>
#include <iconv.h>
#include <string>
#include <string_view>
#include <vector>

namespace nordfalk {

/// The C library's converters between code page 437 and the locale's character set, exact
/// and with look-alikes (//TRANSLIT), opened once for a session.
struct LocaleConverters {
    std::string codeset;       // the locale's, as nl_langinfo names it
    iconv_t toCp437 = nullptr; // none until opened
    iconv_t toCp437LookAlike = nullptr;
    iconv_t fromCp437 = nullptr;
    iconv_t fromCp437LookAlike = nullptr;

    LocaleConverters() = default;
    LocaleConverters(const LocaleConverters&) = delete;
    LocaleConverters& operator=(const LocaleConverters&) = delete;
    ~LocaleConverters();
};

/// A character that could not pass unchanged, and what took its place.
struct ReplacedCharacter {
    std::uint64_t line = 0;
    std::size_t column = 0;     // counted in characters, from 1
    std::string original;       // as it was, in the set it came in
    std::string replacement;    // as it became, in the set it went to
    bool notACharacter = false; // `original` is a byte that is no character of its set
};

/// Sets the process's locale from the environment and opens the converters for its
/// character set. A locale that cannot show code page 437 (C, POSIX: plain ASCII), or a
/// set the C library cannot convert, is refused with the locale to use instead.
void openLocaleConverters(LocaleConverters& converters);

/// A line of code page 437 in the locale's set. A character the set lacks becomes its
/// look-alike, or "?", and is added to `replaced` with `line`.
std::string localeLine(const LocaleConverters& converters, std::string_view cp437,
                       std::uint64_t line, std::vector<ReplacedCharacter>& replaced);

/// A line in the locale's set as code page 437. A character the code page lacks becomes its
/// look-alike as the C library's converter makes it ("-" for an en dash, "EUR" for the
/// euro sign), or "?", and is added to `replaced`; so is a byte that is no character of the
/// set.
std::string cp437Line(const LocaleConverters& converters, std::string_view text, std::uint64_t line,
                      std::vector<ReplacedCharacter>& replaced);

} // namespace nordfalk
