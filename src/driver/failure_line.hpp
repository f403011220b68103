#pragma once

#include "common/charset.hpp"
#include "common/fatal_error.hpp"

#include <cstddef>
#include <cstdint>

namespace nordfalk {

/// A failure line, held without the store for texts, which may be what ran out.
struct FailureLine {
    char bytes[512];
    std::size_t size;
};

/// The line for standard error: "nordfalk: <message> (error <code>) at schedule line <n>:
/// <step>" (or "before the first schedule line:") and a LF, the message in `charset`, the
/// line number in decimal. With `journal`
/// it starts with "<3>", which the journal takes as error priority.
FailureLine failureLine(const FatalError& error, Charset charset, bool journal);

/// The line for standard error when a stop signal ended the run between two lines:
/// "nordfalk: stopped by <SIGNAL> after schedule line <n>; ..." (or "before the first
/// schedule line") and a LF. With `journal` it starts with "<4>", a warning: a stop is
/// asked for, not a failure of the run.
FailureLine stopLine(int signal, std::uint64_t linesHandled, bool journal);

} // namespace nordfalk
