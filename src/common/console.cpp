/*
 * Gathers console output in a queue and writes it to the descriptor in larger blocks. A line is
 * built in the room consoleRoom gives and counted by queueConsoleRoom, which flushes once
 * writeBlock is reached. The first write that fails or is stopped marks the console broken, and
 * later output is dropped.
 */
#include "common/console.hpp"

#include "common/text.hpp"

namespace nordfalk {

namespace {

void writeAll(Console& console, std::string_view bytes) {
    if (console.broken) {
        return;
    }
    const WriteResult result = writeEverything(console.fd, bytes, OnStop::giveUp);
    if (result.stopped || result.error != 0) {
        console.broken = true;
        console.failure = result.error;
    }
}

} // namespace

char* consoleRoom(Console& console, std::size_t size) {
    return roomAfterQueued(console.pending, size);
}

void queueConsoleRoom(Console& console, std::size_t size) {
    if (console.broken) {
        return;
    }
    console.pending.length += size;
    if (console.pending.length >= writeBlock) {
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
    // The 2 is for CR LF; the size must match what is copied, since queueConsoleRoom counts
    // exactly that many bytes.
    const std::size_t size = prefix.size() + text.size() + 2;
    copiedTo(copiedTo(copiedTo(consoleRoom(console, size), prefix), text), "\r\n");
    queueConsoleRoom(console, size);
}

void flushConsole(Console& console) {
    writeAll(console, std::string_view(console.pending.store.data(), console.pending.length));
    // Emptied even after a failed write, so the same bytes are never handed on twice.
    console.pending.length = 0;
}

int writeAnswer(std::string_view text) {
    Console out;
    writeConsoleBytes(out, text);
    // A short text stays below writeBlock and would otherwise never leave the queue.
    flushConsole(out);
    return out.broken ? out.failure : 0;
}

void writeConsoleNow(Console& console, std::string_view bytes) {
    // What was queued earlier has to go out first to keep the order.
    flushConsole(console);
    writeAll(console, bytes);
}

} // namespace nordfalk
