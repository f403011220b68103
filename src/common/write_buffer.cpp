#include "common/write_buffer.hpp"

#include "common/stop_request.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace nordfalk {

void dropFront(WriteBuffer& buffer, std::size_t count) {
    char* const store = buffer.store.data();
    std::memmove(store, store + count, buffer.length - count);
    buffer.length -= count;
}

WriteResult writeEverything(int fd, std::string_view bytes, OnStop onStop) {
    WriteResult result;
    while (result.written < bytes.size()) {
        if (onStop == OnStop::giveUp && stopRequest() != 0) {
            result.stopped = true;
            return result;
        }
        ssize_t n = ::write(fd, bytes.data() + result.written, bytes.size() - result.written);
        if (n > 0) {
            result.written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            result.error = n < 0 ? errno : ENOSPC;
            return result;
        }
    }
    return result;
}

} // namespace nordfalk
