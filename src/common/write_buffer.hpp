// Bytes queued for a descriptor and written out whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nordfalk {

/// Bytes on their way to a descriptor, the one shape the console and the output files
/// share: a store that keeps its size from line to line (it is filled with zeros only when
/// it grows, not for every line), the bytes queued at its start, then room that is only
/// ever overwritten.
struct WriteBuffer {
    std::string store;
    std::size_t length = 0; // the bytes of `store` queued
};

/// How much a buffer holds before it is handed on: large blocks, few system calls.
inline constexpr std::size_t writeBlock = std::size_t{64} * 1024;

/// Room for `size` bytes after those queued, for bytes built in place. Inline: it is asked
/// for every line the console or a file gets.
inline char* roomAfterQueued(WriteBuffer& buffer, std::size_t size) {
    if (buffer.store.size() - buffer.length < size) {
        buffer.store.resize(buffer.length + size);
    }
    return buffer.store.data() + buffer.length;
}

/// Forgets the first `count` queued bytes, once they are written; the rest moves to the
/// start.
void dropFront(WriteBuffer& buffer, std::size_t count);

/// What a stop asked for (stopRequest) does to a write in progress.
enum class OnStop {
    finish,        // the bytes go out all the same: a file must not be left with a torn line
    giveUp,        // nothing more is written: a reader that stopped reading would keep the next
                   // write waiting for ever, and the stop must end the run
    giveUpWaiting, // the bytes go out while the place takes them at once; a write that has
                   // to wait (a pipe whose reader stalls) gives up: for a place written in
                   // place, whose reader may keep the run waiting for ever
};

/// How writing bytes out ended.
struct WriteResult {
    std::size_t written = 0; // the bytes that went out
    int error = 0;           // the errno of the write that failed (ENOSPC when one wrote
                             // nothing), 0 when every byte went out
    bool stopped = false;    // given up for a stop
};

/// Hands every byte to `fd`, write after write; a write that a signal interrupted is made
/// again.
WriteResult writeEverything(int fd, std::string_view bytes, OnStop onStop);

} // namespace nordfalk
