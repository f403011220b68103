/*
 * Cuts a schedule's bytes into lines and builds the bytes again. Lone CRs, NUL bytes and what
 * follows a Ctrl-Z are recorded while reading because scheduleBytes cannot restore them; a lone LF
 * also comes back as CR LF, without a record.
 */
#include "edit/schedule_lines.hpp"

namespace nordfalk {

namespace {

constexpr char ctrlZ = '\x1A';

} // namespace

ScheduleLines readScheduleLines(std::string_view bytes) {
    ScheduleLines read;
    std::string line;
    bool lineOpen = false; // bytes of an unended line have been seen, or none at all yet
    bool nulInLine = false;
    std::size_t p = 0;
    for (; p < bytes.size(); ++p) {
        const char c = bytes[p];
        if (c == ctrlZ) {
            read.bytesAfterCtrlZ = bytes.size() - p - 1;
            break;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r') {
                // Skipping the LF keeps CR LF from ending a second, empty line.
                if (p + 1 < bytes.size() && bytes[p + 1] == '\n') {
                    ++p;
                } else {
                    // The line is not stored yet, hence the + 1.
                    read.loneCrLines.push_back(read.lines.size() + 1);
                }
            }
            if (nulInLine) {
                read.nulLines.push_back(read.lines.size() + 1);
            }
            read.lines.push_back(std::move(line));
            // A moved-from string has no promised content.
            line.clear();
            lineOpen = false;
            nulInLine = false;
            continue;
        }
        // Set before the NUL check, so that a last line of NULs alone still counts: "A", CR LF,
        // NUL gives "A" and "" with lastLineEnded false.
        lineOpen = true;
        if (c == '\0') {
            ++read.nulBytes;
            nulInLine = true;
            continue;
        }
        line += c;
    }
    if (lineOpen) {
        if (nulInLine) {
            read.nulLines.push_back(read.lines.size() + 1);
        }
        read.lines.push_back(std::move(line));
        read.lastLineEnded = false;
    }
    return read;
}

std::string scheduleBytes(const std::vector<std::string>& lines, bool lastLineEnded) {
    std::string bytes;
    std::size_t size = 0;
    for (const std::string& line : lines) {
        size += line.size() + 2;
    }
    bytes.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bytes += lines[i];
        if (i + 1 < lines.size() || lastLineEnded) {
            bytes += "\r\n";
        }
    }
    return bytes;
}

} // namespace nordfalk
