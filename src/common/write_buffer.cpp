/*
 * Writes bytes to a descriptor until all are out, a write fails or a stop ends the attempt, and
 * drops written bytes from a buffer's front. The result counts what went out even then.
 */
#include "common/write_buffer.hpp"

#include "common/stop_request.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace nordfalk {

// `count` must not exceed the queued length, or the unsigned subtraction wraps.
void dropFront(WriteBuffer& buffer, std::size_t count) {
    char* const store = buffer.store.data();
    std::memmove(store, store + count, buffer.length - count);
    buffer.length -= count;
}

namespace {

// Once a stop is asked for, a write to `fd` that would wait returns EAGAIN instead: no
// later signal may come to cut it short.
void stopWaiting(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) {
        (void)::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
}

} // namespace

WriteResult writeEverything(int fd, std::string_view bytes, OnStop onStop) {
    WriteResult result;
    bool waitingStopped = false;
    while (result.written < bytes.size()) {
        if (onStop == OnStop::giveUp && stopRequest() != 0) {
            result.stopped = true;
            return result;
        }
        if (onStop == OnStop::giveUpWaiting && !waitingStopped && stopRequest() != 0) {
            stopWaiting(fd);
            waitingStopped = true;
        }
        ssize_t n = ::write(fd, bytes.data() + result.written, bytes.size() - result.written);
        if (n > 0) {
            result.written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            // Back to the loop's head, so a stop whose signal cut the write short is seen before
            // the next try.
            continue;
        } else if (n < 0 && errno == EAGAIN && waitingStopped) {
            // EAGAIN means a stop only after stopWaiting was called here; on a descriptor that was
            // non-blocking before, it is reported as an error.
            result.stopped = true;
            return result;
        } else {
            result.error = n < 0 ? errno : ENOSPC;
            return result;
        }
    }
    return result;
}

} // namespace nordfalk
