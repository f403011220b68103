#pragma once

#include "common/fatal_error.hpp"

#include <string>
#include <string_view>

namespace nordfalk {

/// A text file open for writing: lines of bytes, each followed by CR LF, handed to the
/// system in large blocks. The owner closes it with closeOutputFile, which reports a late
/// write error; a file still open when the run fails is flushed and closed by the
/// destructor, so it keeps what was written to it.
struct OutputFile {
    int fd = -1;
    std::string pending;
    FailPlace writePlace = FailPlace::unknown;

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) = delete;
    ~OutputFile();
};

/// The error for an errno of creating or opening a file for writing.
ErrorCode openErrorCode(int error);

/// The error for an errno of writing or closing a file.
ErrorCode writeErrorCode(int error);

/// Creates `path`, or empties it when it exists. Failures raise with `openPlace`; later
/// write and close failures of this file raise with `writePlace`.
OutputFile openOutputFile(const std::string& path, FailPlace openPlace, FailPlace writePlace);

/// Appends bytes as they are.
void writeOutputBytes(OutputFile& file, std::string_view bytes);

/// Appends `line` and CR LF.
void writeOutputLine(OutputFile& file, std::string_view line);

/// Writes out what is pending and closes the file; both steps are checked.
void closeOutputFile(OutputFile& file);

/// `directory` + "/" + `name`, or `name` alone for the current directory (empty text).
std::string pathInDirectory(const std::string& directory, std::string_view name);

} // namespace nordfalk
