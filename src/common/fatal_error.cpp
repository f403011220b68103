#include "common/fatal_error.hpp"

#include <algorithm>
#include <cstdio>

namespace nordfalk {

void raiseFatalError(ErrorCode code, FailPlace place) {
    throw FatalError{code, place};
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

std::string errorAddress(const FatalError& error) {
    constexpr std::uint64_t lastLineShown = 0xFFFF;
    char address[16];
    std::snprintf(address, sizeof address, "%04X:%04X",
                  static_cast<unsigned>(std::min(error.lineNumber, lastLineShown)),
                  static_cast<unsigned>(error.place));
    return address;
}

std::string fatalReport(const FatalError& error) {
    std::string report = "\r\n";
    report += errorMessage(error.code);
    report += " in Modul NORDFALK an Adresse ";
    report += errorAddress(error);
    report += "\r\n";
    return report;
}

} // namespace nordfalk
