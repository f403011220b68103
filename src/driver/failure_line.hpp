#pragma once

#include "common/fatal_error.hpp"

#include <cstddef>
#include <string_view>

namespace nordfalk {

/// The character sets a failure line can be written in: the console report is code page
/// 437, but a sysop reads standard error (a cron mail, the journal) in the locale's set.
enum class Charset { utf8, latin1, ascii };

/// The set a locale's codeset name stands for ("UTF-8", "ISO-8859-1", ...); ascii for any
/// other, which keeps a line readable everywhere.
Charset charsetNamed(std::string_view codeset);

/// A failure line, held without the store for texts, which may be what ran out.
struct FailureLine {
    char bytes[512];
    std::size_t size;
};

/// The line for standard error: "nordfalk: <message> (error <code>) at schedule line <n>:
/// <step>" and a LF, the message in `charset`, the line number in decimal. With `journal`
/// it starts with "<3>", which the journal takes as error priority.
FailureLine failureLine(const FatalError& error, Charset charset, bool journal);

/// Appends the code page 437 text to `out` (which holds `used` of `size` bytes) in
/// `charset` and returns the new count. Bytes that do not fit are dropped.
std::size_t appendInCharset(std::string_view cp437, Charset charset, char* out, std::size_t used,
                            std::size_t size);

} // namespace nordfalk
