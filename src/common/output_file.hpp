// A text file written in whole CR LF lines, every write and the close checked.
#pragma once

#include "common/fatal_error.hpp"
#include "common/write_buffer.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nordfalk {

/// A text file open for writing: lines of bytes, each followed by CR LF, handed to the
/// system in large blocks that hold whole lines only. The owner closes it with
/// closeOutputFile, which reports a late write error; a file still open when the run fails
/// is flushed and closed by the destructor, so it keeps every line completed before the
/// failure and nothing of the line that was being built: the mailbox system would carry
/// out a torn line as a command of its own.
///
/// A file may be cut into entries (markEntryEnd): keepWholeEntries then takes it back to
/// the end of the last entry that is whole in it.
struct OutputFile {
    int fd = -1;
    WriteBuffer pending;         // whole lines not yet handed on, then the line being built
    std::size_t wholeLength = 0; // the bytes of `pending` that are whole lines
    FailPlace writePlace = FailPlace::unknown;
    bool inPlace = false;       // a pipe, a device or a link written as it is: a stop gives
                                // up a write that would wait, and nothing can be taken back
    std::uint64_t handedOn = 0; // the bytes handed to the system, from the file's start
    std::uint64_t keptEnd = 0;  // the end of the last entry known whole among them
    std::vector<std::uint64_t> entryEnds; // the ends of later entries, in order

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept; // for one that holds no file
    ~OutputFile();
};

/// Creates `path`, or empties it when it exists. Failures raise with `openPlace`; later
/// write and close failures of this file raise with `writePlace`.
OutputFile openOutputFile(const std::string& path, FailPlace openPlace, FailPlace writePlace);

/// The file already open on `fd` (its owner closes it with closeOutputFile); `inPlace` as
/// in OutputFile.
OutputFile outputFileOn(int fd, bool inPlace, FailPlace writePlace);

/// Appends bytes as they are, counted as whole: for a copy of a file that is not made of
/// lines.
void writeOutputBytes(OutputFile& file, std::string_view bytes);

/// Appends bytes to the line being built; they reach the file only with its end.
void appendToOutputLine(OutputFile& file, std::string_view bytes);

/// Appends `line` and CR LF, one whole line.
void writeOutputLine(OutputFile& file, std::string_view line);

/// Appends `prefix`, `text` and CR LF, one whole line; the store for all of it is taken
/// before any byte is copied.
void writeOutputLine(OutputFile& file, std::string_view prefix, std::string_view text);

/// Notes that an entry ends after the lines written so far.
void markEntryEnd(OutputFile& file);

/// For a run that ends in the middle of an entry: hands on the whole entries pending,
/// drops the rest and cuts the file back to the end of the last entry that is whole in
/// it. False when the file keeps more than whole entries: part of an entry went into a
/// place that cannot be cut (a pipe, a device), or the cut failed.
bool keepWholeEntries(OutputFile& file);

/// Writes out the whole lines pending, checked; the file stays open.
void flushOutputFile(OutputFile& file);

/// Writes out the whole lines pending and closes the file; both steps are checked. A line
/// still being built is dropped.
void closeOutputFile(OutputFile& file);

/// `directory` + "/" + `name`, or `name` alone for the current directory (empty text).
std::string pathInDirectory(const std::string& directory, std::string_view name);

} // namespace nordfalk
