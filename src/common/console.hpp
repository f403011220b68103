// The console of a run, written best effort.
#pragma once

#include "common/write_buffer.hpp"

#include <string>
#include <string_view>

namespace nordfalk {

/// The console of a run: standard output, or any descriptor a caller hands in.
/// Writing to it is best effort: a console that is closed or full never stops the work,
/// since the sysop may start the run with its output thrown away.
struct Console {
    int fd = 1;
    WriteBuffer pending; // bytes not yet handed to the descriptor
    bool broken = false; // a write failed; everything after it is dropped
    int failure = 0;     // the errno of the write that failed, 0 when none did
};

/// Queues `text` followed by CR LF; hands the queue on once it is large.
void writeConsoleLine(Console& console, std::string_view text);

/// Queues `prefix`, `text` and CR LF as one line: the store for all of it is taken before
/// any byte is queued, so memory running out leaves no half line before the report.
void writeConsoleLine(Console& console, std::string_view prefix, std::string_view text);

/// Room for `size` bytes after those queued, for a line built in place. Nothing written
/// there is queued until queueConsoleRoom; the bytes stay where they are until the console
/// is written to again, also when it is broken or the queue has been handed on.
char* consoleRoom(Console& console, std::size_t size);

/// Queues the first `size` bytes of the room, which hold whole lines; hands the queue on
/// once it is large.
void queueConsoleRoom(Console& console, std::size_t size);

/// Queues raw bytes, such as the report of a fatal run-time error.
void writeConsoleBytes(Console& console, std::string_view bytes);

/// Hands everything queued to the descriptor; errors only mark the console broken. Once a
/// stop has been asked for, nothing more is handed on.
void flushConsole(Console& console);

/// Writes an answer the caller asked for (a help or version text) to standard output and
/// returns the errno of a write that failed, 0 when all of it went out: unlike the console
/// of a run, an answer that cannot be written is a failure.
int writeAnswer(std::string_view text);

/// Hands the queue and then `bytes` straight to the descriptor, queueing nothing: for the
/// report of a failure, which must get out even when the store for texts has run out.
void writeConsoleNow(Console& console, std::string_view bytes);

} // namespace nordfalk
