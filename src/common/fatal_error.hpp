// The fatal run-time error: its codes and texts, the failing place, and the report.
#pragma once

#include "common/fail_places.hpp"

#include <array>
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

/// An error and its message text, in code page 437 (0x84 is "ä", 0x81 is "ü").
struct ErrorRow {
    ErrorCode code;
    const char* message;
};

/// Every error a run can meet. The report, the failure line, the checker and the test that
/// holds the documents to the code take the codes and their texts from here.
inline constexpr auto errorTable = std::to_array<ErrorRow>({
    {ErrorCode::invalidCall, "Unzul\x84ssiger Funktionsaufruf"},
    {ErrorCode::outOfStringSpace, "Platz f\x81r Zeichenkette nicht ausreichend"},
    {ErrorCode::fileNotFound, "Datei nicht gefunden"},
    {ErrorCode::diskFull, "Diskette/Festplatte voll"},
    {ErrorCode::tooManyFiles, "Zu viele Dateien"},
    {ErrorCode::accessDenied, "Zugriff nicht gestattet"},
    {ErrorCode::pathAccessError, "Pfad-/Datei-Zugriffsfehler"},
});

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

/// The message text of an error, in code page 437: its row of the error table.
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
