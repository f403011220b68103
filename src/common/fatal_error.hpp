#pragma once

#include <cstdint>
#include <string>

namespace nordfalk {

/// The run-time errors a run can meet; the value is also the exit status of a failed run.
enum class ErrorCode : int {
    invalidCall = 5,       // too-short entry, text past the limit
    outOfStringSpace = 14, // the texts no longer fit into memory
    fileNotFound = 53,     // the schedule is missing, or no handle to open it
    diskFull = 61,         // a write found the disk full
    tooManyFiles = 67,     // no handle or directory entry free when a file is created
    accessDenied = 70,     // another program's lock or sharing rules refuse the file
    pathAccessError = 75,  // any other refusal: read-only, a directory of that name, ...
};

/// The statement that failed. Printed as the last four hex digits of the report's address,
/// so a sysop can tell from the console alone which step of the run gave up.
enum class FailPlace : std::uint16_t {
    unknown = 0x0000,
    scheduleOpen = 0x0101,
    scheduleRead = 0x0102,
    scheduleLineTooLong = 0x0103,
    timeSlotTooShort = 0x0201,
    expansionTooLong = 0x0301,
    importOpen = 0x0401,
    importWrite = 0x0402,
    importLineTooLong = 0x0403,
    sendLineOpen = 0x0501,
    sendLineWrite = 0x0502,
    signatureOpen = 0x0503,
    signatureWrite = 0x0504,
    directoryLock = 0x0601,
    filesSync = 0x0602,
    pieceRename = 0x0603,
    importRename = 0x0604,
    directorySync = 0x0605,
    memory = 0x0E01,
};

/// A fatal run-time error in flight. Raised where the failure happens and reported once,
/// by whoever started the run; `lineNumber` is filled in by the run loop on the way out.
struct FatalError {
    ErrorCode code;
    FailPlace place;
    std::uint64_t lineNumber = 0;
    int systemError = 0;   // the errno of the call that failed, 0 for a failure of the run's own
    bool lineTorn = false; // a place written in place (a pipe, a device) keeps part of a
                           // line that could not be taken back
};

/// Ends the current step of the run with the given error (throws FatalError).
[[noreturn]] void raiseFatalError(ErrorCode code, FailPlace place);

/// The same for a call of the system that failed with errno `systemError`, which the
/// failure line gives as the reason.
[[noreturn]] void raiseFatalError(ErrorCode code, FailPlace place, int systemError);

/// The message text of an error, in code page 437.
const char* errorMessage(ErrorCode code);

/// The address of the report: line number (capped at FFFF) and place, as "LLLL:PPPP".
std::string errorAddress(const FatalError& error);

/// The console bytes of a report, held without the store for texts, which may be what ran
/// out.
struct FatalReport {
    char bytes[128];
    std::size_t size;
};

/// The report: CR LF, message, " in Modul NORDFALK an Adresse ", the address, CR LF.
FatalReport fatalReport(const FatalError& error);

/// The report's bytes as a text.
std::string reportText(const FatalReport& report);

} // namespace nordfalk
