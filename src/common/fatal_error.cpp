/*
 * Throws the fatal errors of a run and builds the report printed for them. fatalReport formats
 * into a fixed array inside the report, without a string, while errorAddress and reportText return
 * strings.
 */
#include "common/fatal_error.hpp"

#include <algorithm>
#include <cstdio>

namespace nordfalk {

void raiseFatalError(ErrorCode code, FailPlace place) {
    throw FatalError{code, place};
}

void raiseFatalError(ErrorCode code, FailPlace place, int systemError) {
    throw FatalError{code, place, 0, systemError};
}

const char* errorMessage(ErrorCode code) {
    for (const ErrorRow& row : errorTable) {
        if (row.code == code) {
            return row.message;
        }
    }
    // No code is raised without a row; a value from nowhere reads as the catch-all refusal.
    return errorTable.back().message;
}

// errorMessage falls back on the last row, so the order of the table matters here.
static_assert(errorTable.back().code == ErrorCode::pathAccessError,
              "the catch-all refusal closes the error table");
// errorMessage stops at the first match, so a second row for a code would never be read.
static_assert(
    [] {
        for (std::size_t i = 0; i < errorTable.size(); ++i) {
            for (std::size_t j = i + 1; j < errorTable.size(); ++j) {
                if (errorTable[i].code == errorTable[j].code) {
                    return false;
                }
            }
        }
        return true;
    }(),
    "one row an error code");

namespace {

constexpr std::uint64_t lastLineShown = 0xFFFF;

unsigned shownLine(const FatalError& error) {
    return static_cast<unsigned>(std::min(error.lineNumber, lastLineShown));
}

} // namespace

std::string errorAddress(const FatalError& error) {
    char address[16];
    std::snprintf(address, sizeof address, "%04X:%04X", shownLine(error),
                  static_cast<unsigned>(error.place));
    return address;
}

FatalReport fatalReport(const FatalError& error) {
    FatalReport report{};
    int size = std::snprintf(
        report.bytes, sizeof report.bytes, "\r\n%s in Modul NORDFALK an Adresse %04X:%04X\r\n",
        errorMessage(error.code), shownLine(error), static_cast<unsigned>(error.place));
    // snprintf returns the length the full text needs, even when it was cut, so the size is capped
    // at what the array holds before its NUL. A negative result gives an empty report.
    report.size = size > 0 ? std::min(static_cast<std::size_t>(size), sizeof report.bytes - 1) : 0;
    return report;
}

std::string reportText(const FatalReport& report) {
    return std::string(report.bytes, report.size);
}

} // namespace nordfalk
