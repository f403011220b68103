#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nordfalk {

/// A schedule as a run reads it, line by line, and what of its bytes a text editor could
/// not give back.
struct ScheduleLines {
    std::vector<std::string> lines; // code page 437, without line ends, NUL bytes dropped
    bool lastLineEnded = true;      // the last line has a line end (an empty file counts as one)
    std::size_t nulBytes = 0;
    std::vector<std::uint64_t> nulLines;    // the lines that hold them
    std::vector<std::uint64_t> loneCrLines; // lines ended by a CR without a LF after it
    std::uint64_t bytesAfterCtrlZ = 0;      // never read by a run
};

/// Cuts code page 437 bytes into lines as a run reads them: CR LF, CR alone and LF alone
/// each end a line; NUL bytes are dropped; a Ctrl-Z ends the file wherever it stands.
ScheduleLines readScheduleLines(std::string_view bytes);

/// The lines as a schedule file holds them: each followed by CR LF, but the last one only
/// when `lastLineEnded`. An empty last line without a line end (NUL bytes alone) is no
/// bytes at all: a run reads one line less, an ignored one with nothing after it.
std::string scheduleBytes(const std::vector<std::string>& lines, bool lastLineEnded);

} // namespace nordfalk
