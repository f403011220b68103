#include "common/console.hpp"

#include "common/stop_request.hpp"
#include "common/text.hpp"

#include <cerrno>
#include <unistd.h>

namespace nordfalk {

namespace {

constexpr std::size_t consoleBlock = std::size_t{64} * 1024;

void writeAll(Console& console, std::string_view bytes) {
    std::size_t done = 0;
    while (!console.broken && done < bytes.size()) {
        // Once a stop is asked for, the console is given up: a reader that stopped reading
        // would keep the next write waiting for ever, and the stop must end the run.
        if (stopRequest() != 0) {
            console.broken = true;
            break;
        }
        ssize_t n = ::write(console.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            console.broken = true;
            console.failure = n < 0 ? errno : ENOSPC;
        }
    }
}

} // namespace

char* consoleRoom(Console& console, std::size_t size) {
    // The store keeps its size from line to line, so it is filled with zeros only when it
    // grows, not for every line.
    if (console.pending.size() - console.length < size) {
        console.pending.resize(console.length + size);
    }
    return console.pending.data() + console.length;
}

void queueConsoleRoom(Console& console, std::size_t size) {
    if (console.broken) {
        return;
    }
    console.length += size;
    if (console.length >= consoleBlock) {
        flushConsole(console);
    }
}

void writeConsoleBytes(Console& console, std::string_view bytes) {
    if (console.broken) {
        return;
    }
    copiedTo(consoleRoom(console, bytes.size()), bytes);
    queueConsoleRoom(console, bytes.size());
}

void writeConsoleLine(Console& console, std::string_view text) {
    writeConsoleLine(console, std::string_view(), text);
}

void writeConsoleLine(Console& console, std::string_view prefix, std::string_view text) {
    if (console.broken) {
        return;
    }
    const std::size_t size = prefix.size() + text.size() + 2;
    copiedTo(copiedTo(copiedTo(consoleRoom(console, size), prefix), text), "\r\n");
    queueConsoleRoom(console, size);
}

void flushConsole(Console& console) {
    writeAll(console, std::string_view(console.pending.data(), console.length));
    console.length = 0;
}

void writeConsoleNow(Console& console, std::string_view bytes) {
    flushConsole(console);
    writeAll(console, bytes);
}

} // namespace nordfalk
