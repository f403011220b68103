// The one line on standard error for a failed or stopped run.
#pragma once

#include "common/charset.hpp"
#include "common/fatal_error.hpp"
#include "driver/file_ownership.hpp"

#include <cstddef>
#include <cstdint>

namespace nordfalk {

/// A failure line, held without the store for texts, which may be what ran out. Room for
/// a directory's whole path besides the words.
struct FailureLine {
    char bytes[5120];
    std::size_t size;
};

/// Whether the system refused the failed step access (EACCES, EPERM): where saying who
/// owns what can show the cause.
bool refusedAccess(const FatalError& error);

/// The name of the file the failed step worked on ("nordfalk.imp", "nf_12.s01"), into
/// `name`; the empty text for a step that works on no file.
void failingFileName(const FatalError& error, char* name, std::size_t size);

/// The line for standard error: "nordfalk: <message> (error <code>) at schedule line <n>:
/// <step>" (or "before the first schedule line:"), then ": " and the system's reason when
/// a call of the system failed, who owns the file and who the run is when another account
/// owns it, a short hint where one fits, and a LF. The message is in `charset`, the line
/// number in decimal. With `journal` it starts with "<3>", which the journal takes as error
/// priority.
FailureLine failureLine(const FatalError& error, Charset charset, bool journal,
                        const FileOwnership& ownership = {});

/// The line for standard error when a stop signal ended the run between two lines:
/// "nordfalk: stopped by <SIGNAL> after schedule line <n>; ..." (or "before the first
/// schedule line") and a LF. With `journal` it starts with "<4>", a warning: a stop is
/// asked for, not a failure of the run.
FailureLine stopLine(int signal, std::uint64_t linesHandled, bool journal);

} // namespace nordfalk
