// The schedule read line by line in large blocks, as a run sees its lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nordfalk {

/// How far a schedule has been read.
enum class ScheduleEnd {
    notReached,
    endOfFile, // its physical end
    ctrlZ,     // a Ctrl-Z, which ends the file wherever it stands
};

/// The schedule file open for reading, streamed in large blocks: however long the file,
/// only one block and the current line are held in memory.
///
/// The line rules: CR LF, CR alone and LF alone each end one line; NUL bytes are dropped;
/// a Ctrl-Z ends the file, also in the middle of a line, which then ends there; the last
/// line needs no line end; a line may be as long as a text.
struct ScheduleReader {
    int fd = -1;
    std::unique_ptr<char[]> block;
    std::size_t position = 0;     // next unread byte of the block
    std::size_t filled = 0;       // bytes of the block that hold file data
    std::uint64_t blockStart = 0; // the bytes of the file before the block
    ScheduleEnd end = ScheduleEnd::notReached;

    ScheduleReader() = default;
    ScheduleReader(const ScheduleReader&) = delete;
    ScheduleReader& operator=(const ScheduleReader&) = delete;
    ScheduleReader(ScheduleReader&& other) noexcept;
    ScheduleReader& operator=(ScheduleReader&& other) noexcept;
    ~ScheduleReader();
};

/// The size of the blocks the schedule is read in.
inline constexpr std::size_t scheduleReadBlock = std::size_t{128} * 1024;

/// No schedule line may pass this many bytes, its NUL bytes counted, though they are dropped
/// from its text: no real schedule comes near it, and a file that never ends a line
/// (/dev/zero, a large file of NUL bytes) ends the run at it as a line too long.
inline constexpr std::size_t scheduleLineByteLimit = std::size_t{1024} * 1024;

/// The NUL bytes dropped from a line, for the checker, which says where they were.
struct DroppedNuls {
    std::size_t count = 0;
    std::size_t firstColumn = 0; // 1-based, in the line as read
};

/// Opens the schedule for reading. Missing (or no handle free) is error 53, a directory of
/// that name or a refusal 75, a lock 70.
ScheduleReader openScheduleFile(const std::string& path);

/// Whether the file is used up: no byte left before its physical end or a Ctrl-Z.
bool atScheduleEnd(ScheduleReader& reader);

/// Reads the next line into `line`; false, with `line` empty, when no line is left. The
/// NUL bytes dropped from it are counted into `nuls`, when given.
/// A line longer than a text, or of more than scheduleLineByteLimit bytes, is error 5; a
/// failing read is 75 (70 for a lock). A stop asked for while the line is read ends the
/// read (RunStopped).
bool readScheduleLine(ScheduleReader& reader, std::string& line, DroppedNuls* nuls = nullptr);

/// Takes the next line as a view into the block, without copying it, when that can be done
/// exactly: the line lies whole in the block, holds no byte below 27 (no NUL to drop, no
/// Ctrl-Z, no tab), fits into a text, and its CR, LF or CR LF end is in the block as well.
/// Else takes nothing and returns false; readScheduleLine then reads the line. The view
/// stays valid until the next read.
bool takeWholeLine(ScheduleReader& reader, std::string_view& line);

/// The bytes of the file read so far, a Ctrl-Z that ended it included.
std::uint64_t consumedBytes(const ScheduleReader& reader);

/// Closes the schedule file.
void closeScheduleFile(ScheduleReader& reader);

} // namespace nordfalk
