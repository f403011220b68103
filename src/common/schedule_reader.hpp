#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nordfalk {

/// The schedule file open for reading, streamed in large blocks: however long the file,
/// only one block and the current line are held in memory.
///
/// The line rules: CR LF, CR alone and LF alone each end one line; NUL bytes are dropped;
/// a Ctrl-Z ends the file, also in the middle of a line, which then ends there; the last
/// line needs no line end; a line may be as long as a text.
struct ScheduleReader {
    int fd = -1;
    std::unique_ptr<char[]> block;
    std::size_t position = 0; // next unread byte of the block
    std::size_t filled = 0;   // bytes of the block that hold file data
    bool finished = false;    // the physical end or a Ctrl-Z has been reached

    // What the last line held besides its text, and where the file ended; read by the
    // schedule checker, never by the run.
    std::size_t droppedNuls = 0;    // NUL bytes dropped from the last line
    std::size_t firstNulColumn = 0; // 1-based column of the first of them, in the text
    std::uint64_t offset = 0;       // bytes of the file consumed so far
    std::int64_t ctrlZOffset = -1;  // where a Ctrl-Z ended the file, or -1

    ScheduleReader() = default;
    ScheduleReader(const ScheduleReader&) = delete;
    ScheduleReader& operator=(const ScheduleReader&) = delete;
    ScheduleReader(ScheduleReader&& other) noexcept;
    ScheduleReader& operator=(ScheduleReader&& other) = delete;
    ~ScheduleReader();
};

/// Opens the schedule for reading. Missing (or no handle free) is error 53, a directory of
/// that name or a refusal 75, a lock 70.
ScheduleReader openScheduleFile(const std::string& path);

/// Whether the file is used up: no byte left before its physical end or a Ctrl-Z.
bool atScheduleEnd(ScheduleReader& reader);

/// Reads the next line into `line`; false, with `line` empty, when no line is left.
/// A line longer than a text is error 5; a failing read is 75 (70 for a lock).
bool readScheduleLine(ScheduleReader& reader, std::string& line);

/// Takes the next line as a view into the block, without copying it, when that can be done
/// exactly: the line lies whole in the block, holds no byte below 27 (no NUL to drop, no
/// Ctrl-Z, no tab), fits into a text, and its CR, LF or CR LF end is in the block as well.
/// Else takes nothing and returns false; readScheduleLine then reads the line. The view
/// stays valid until the next read.
bool takeWholeLine(ScheduleReader& reader, std::string_view& line);

/// Closes the schedule file.
void closeScheduleFile(ScheduleReader& reader);

} // namespace nordfalk
