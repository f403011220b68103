// The findings of a check: their lines, their tally and the summary.
#pragma once

#include "check/code_page.hpp"
#include "common/console.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace nordfalk {

/// What the checker calls a schedule read from standard input.
inline constexpr std::string_view standardInputName = "(standard input)";

/// The tally of a check, and where its findings are printed.
struct Diagnostics {
    Console* out = nullptr;
    std::string fileName; // as the user named it
    ShownCharset charset; // schedule text is shown converted to this
    std::size_t errors = 0;
    std::size_t warnings = 0;
    std::size_t notes = 0;
};

enum class Severity { error, warning, note };

/// Prints "FILE:LINE:COLUMN: severity: message" and counts it.
void report(Diagnostics& diagnostics, std::uint64_t line, std::size_t column, Severity severity,
            std::string_view message);

/// "2 errors, 1 warning", or "no problems found".
std::string summaryLine(const Diagnostics& diagnostics);

} // namespace nordfalk
