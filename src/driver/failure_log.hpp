// Where a failed or stopped run writes its line for the sysop, and in which character set.
#pragma once

#include "common/charset.hpp"
#include "common/fatal_error.hpp"
#include "driver/clock_reading.hpp"
#include "driver/failure_line.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace nordfalk {

/// Where a failed run writes its failure line, besides the report on the console.
struct FailureLog {
    int fd = -1;          // -1: nowhere
    bool journal = false; // the descriptor is the journal's stream: lines carry a priority
    int stopFd = -1;      // where a stop is said: standard error, also when it is the
                          // console, since nothing on the console says it; -1: nowhere
};

/// An open file as the system knows it: two descriptors with the same identity are one file.
struct FileIdentity {
    bool open = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool terminal = false; // a terminal, where a person reads it as it comes
};

/// The log for a run whose console is `out` and whose standard error is `err`. The line
/// goes to standard error unless that is the same file as the console and no terminal
/// (">log 2>&1"), where the report already stands. On a terminal it is written all the
/// same: the report there is code page 437 with its line in hex, which a person at a UTF-8
/// terminal cannot read. `journalStream` is JOURNAL_STREAM, the
/// "device:inode" of the stream the journal gave the service; when it names standard error
/// the line always goes there, with its priority, since the journal keeps the console
/// report only as a plain line.
FailureLog chooseFailureLog(const FileIdentity& out, const FileIdentity& err, int errFd,
                            std::string_view journalStream);

/// The identity of an open descriptor, and whether it is a terminal; `open` is false when
/// it is closed.
FileIdentity identityOf(int fd);

/// The log for this process: standard error, judged against standard output.
FailureLog standardErrorLog();

/// The name of the character set of the locale the environment names (LC_ALL, LC_CTYPE,
/// LANG), such as "UTF-8" or "ISO-8859-15"; "" when the locale cannot be set.
const char* localeCodeset();

/// The own table's set for that locale (charsetNamed of localeCodeset).
Charset localeCharset();

/// The minute a run with `reading` stood for, as `nordfalk-check --at` takes it, with the
/// offset from UTC where the local clock (TZ) shows that minute twice.
RunMinute runMinuteOf(const ClockReading& reading);

/// Writes the failure line for `error` of a run in `directory` (empty: the current one)
/// with `reading` to the log, in the character set of the locale the environment names;
/// for a refusal it looks up what stands at the name. Best effort, like the console.
void writeFailureLine(const FailureLog& log, const FatalError& error, const std::string& directory,
                      const ClockReading& reading);

/// Writes the line that says a stop by `signal` ended the run with `reading` after
/// `linesHandled` schedule lines. Best effort.
void writeStopLine(const FailureLog& log, int signal, std::uint64_t linesHandled,
                   const ClockReading& reading);

} // namespace nordfalk
