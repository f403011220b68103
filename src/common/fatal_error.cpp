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
    // Code page 437: 0x84 is "ä", 0x81 is "ü".
    switch (code) {
    case ErrorCode::invalidCall:
        return "Unzul\x84ssiger Funktionsaufruf";
    case ErrorCode::outOfStringSpace:
        return "Platz f\x81r Zeichenkette nicht ausreichend";
    case ErrorCode::fileNotFound:
        return "Datei nicht gefunden";
    case ErrorCode::diskFull:
        return "Diskette/Festplatte voll";
    case ErrorCode::tooManyFiles:
        return "Zu viele Dateien";
    case ErrorCode::accessDenied:
        return "Zugriff nicht gestattet";
    case ErrorCode::pathAccessError:
        return "Pfad-/Datei-Zugriffsfehler";
    }
    return "Pfad-/Datei-Zugriffsfehler";
}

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
    report.size = size > 0 ? std::min(static_cast<std::size_t>(size), sizeof report.bytes - 1) : 0;
    return report;
}

std::string reportText(const FatalReport& report) {
    return std::string(report.bytes, report.size);
}

} // namespace nordfalk
