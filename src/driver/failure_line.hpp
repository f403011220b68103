// The one line on standard error for a failed or stopped run.
#pragma once

#include "common/charset.hpp"
#include "common/fatal_error.hpp"
#include "driver/file_ownership.hpp"

#include <cstddef>
#include <cstdint>

namespace nordfalk {

/// A failure line, held without the store for texts, which may be what ran out. Room for
/// a directory's whole path and a link's target besides the words.
struct FailureLine {
    char bytes[10240];
    std::size_t size;
};

/// The minute a run stood for, as `nordfalk-check --at` takes it: "1999-01-07 14:00", and
/// " UTC+01:00" after it (the offset from UTC, as nordfalk-check --at takes it) where the local
/// clock shows that minute twice. Empty: not known, and the line says nothing of it.
struct RunMinute {
    char text[40];
};

/// Whether the system refused the failed step access (EACCES, EPERM): where saying who
/// owns what can show the cause.
bool refusedAccess(const FatalError& error);

/// The name of the file the failed step worked on ("nordfalk.imp", "nf_12.s01"), into
/// `name`; the empty text for a step that works on no file.
void failingFileName(const FatalError& error, char* name, std::size_t size);

/// The words of the step at `place`, with its file named for schedule line `line` and its
/// limits grouped ("creating nf_12.s01", "a schedule line longer than 32,767 characters,
/// ..."), into `words`; returns their length, or 0 for a place of no run. With `quoted` the
/// file stands in backticks and <n> for the line, as the README's step table has it.
std::size_t writeStepWords(FailPlace place, std::uint64_t line, bool quoted, char* words,
                           std::size_t size);

/// The line for standard error: "nordfalk: <message> (error <code>) at schedule line <n>:
/// <step>" (or "before the first schedule line:"), then ": " and the system's reason when
/// a call of the system failed, what the refused name is and the mend where the system
/// refused access, a short hint where one fits, then what the failure lost: the entries of
/// `minute` from the failing line on, and the command that shows what they would have
/// written; then a LF. The message is in `charset`, the line number in decimal. With
/// `journal` it starts with "<3>", which the journal takes as error priority.
FailureLine failureLine(const FatalError& error, Charset charset, bool journal,
                        const FileOwnership& ownership = {}, const RunMinute& minute = {});

/// The line for standard error when a stop signal ended the run between two lines:
/// "nordfalk: stopped by <SIGNAL> after schedule line <n>; the lines after it were not
/// handled" (or "before the first schedule line; no entry was handled"), what that lost
/// of `minute` as in the failure line, and a LF. With `journal` it starts with "<4>", a
/// warning: a stop is asked for, not a failure of the run.
FailureLine stopLine(int signal, std::uint64_t linesHandled, bool journal,
                     const RunMinute& minute = {});

} // namespace nordfalk
