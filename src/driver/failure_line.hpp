#pragma once

#include "common/charset.hpp"
#include "common/fatal_error.hpp"

#include <cstddef>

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

} // namespace nordfalk
