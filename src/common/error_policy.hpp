// Which error code a failed call of the system is, by the kind of operation on a file.
#pragma once

#include "common/fatal_error.hpp"

namespace nordfalk {

/// The kinds of operation on a file whose failures a run reports. Each has its own policy
/// from errno to error code: no free handle is a missing schedule when it is opened, but
/// too many files when one is created; a full disk is too many files at creation (no
/// directory entry free) and a full disk at writing.
enum class FileOperation {
    openSchedule, // opening nordfalk.cfg
    readSchedule, // reading it
    createFile,   // creating or emptying a file to write, and taking the directory's lock
    writeFile,    // writing or closing it, writing it out to the disk, putting it in place
};

/// The error code a failed `operation` is reported with, for its errno `error`.
ErrorCode errorCodeFor(FileOperation operation, int error);

/// Ends the step with the error of a failed `operation` at `place`, carrying its errno for
/// the failure line (throws FatalError).
[[noreturn]] void raiseFileError(FileOperation operation, int error, FailPlace place);

/// The same for a write that left part of a line behind where it could not be taken back.
[[noreturn]] void raiseFileError(FileOperation operation, int error, FailPlace place,
                                 bool lineTorn);

} // namespace nordfalk
