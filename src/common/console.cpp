#include "common/console.hpp"

#include <cerrno>
#include <unistd.h>

namespace nordfalk {

namespace {

constexpr std::size_t consoleBlock = std::size_t{64} * 1024;

void writeAll(Console& console, std::string_view bytes) {
    std::size_t done = 0;
    while (!console.broken && done < bytes.size()) {
        ssize_t n = ::write(console.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            console.broken = true;
        }
    }
}

} // namespace

void writeConsoleBytes(Console& console, std::string_view bytes) {
    if (console.broken) {
        return;
    }
    console.pending.append(bytes);
    if (console.pending.size() >= consoleBlock) {
        flushConsole(console);
    }
}

void writeConsoleLine(Console& console, std::string_view text) {
    writeConsoleLine(console, std::string_view(), text);
}

void writeConsoleLine(Console& console, std::string_view prefix, std::string_view text) {
    if (console.broken) {
        return;
    }
    console.pending.reserve(console.pending.size() + prefix.size() + text.size() + 2);
    console.pending.append(prefix);
    console.pending.append(text);
    console.pending.append("\r\n");
    if (console.pending.size() >= consoleBlock) {
        flushConsole(console);
    }
}

void flushConsole(Console& console) {
    writeAll(console, console.pending);
    console.pending.clear();
}

void writeConsoleNow(Console& console, std::string_view bytes) {
    flushConsole(console);
    writeAll(console, bytes);
}

} // namespace nordfalk
