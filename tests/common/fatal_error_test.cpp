/*
 * Pins the text a fatal error prints, byte for byte, and the address within it. One table varies
 * the error code with place and line fixed, the other varies place and line with the code fixed.
 */
#include "common/fatal_error.hpp"
#include "common/output_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace nordfalk {
namespace {

TEST(FatalError, ReportHasTheExactConsoleBytes) {
    struct Case {
        ErrorCode code;
        const char* message;
    };
    // Umlauts stand as code page 437 bytes, which the report must carry unconverted.
    const Case cases[] = {
        {ErrorCode::invalidCall, "Unzul\x84ssiger Funktionsaufruf"},
        {ErrorCode::outOfStringSpace, "Platz f\x81r Zeichenkette nicht ausreichend"},
        {ErrorCode::fileNotFound, "Datei nicht gefunden"},
        {ErrorCode::diskFull, "Diskette/Festplatte voll"},
        {ErrorCode::tooManyFiles, "Zu viele Dateien"},
        {ErrorCode::accessDenied, "Zugriff nicht gestattet"},
        {ErrorCode::pathAccessError, "Pfad-/Datei-Zugriffsfehler"},
    };
    for (const Case& c : cases) {
        FatalError error{c.code, FailPlace::importWrite, 0x2A};
        EXPECT_EQ(reportText(fatalReport(error)),
                  std::string("\r\n") + c.message + " in Modul NORDFALK an Adresse 002A:0402\r\n");
    }
}

TEST(FatalError, AddressShowsLineInHexCappedAtFFFF) {
    struct Case {
        std::uint64_t line;
        FailPlace place;
        const char* address;
    };
    // 65535 is the largest line that four hex digits hold; 1000000 would need five, F4240, and
    // shows as FFFF.
    const Case cases[] = {
        {0, FailPlace::scheduleOpen, "0000:0101"},
        {1, FailPlace::timeSlotTooShort, "0001:0201"},
        {255, FailPlace::memory, "00FF:0E01"},
        {65535, FailPlace::signatureWrite, "FFFF:0504"},
        {1000000, FailPlace::sendLineOpen, "FFFF:0501"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorAddress(FatalError{ErrorCode::invalidCall, c.place, c.line}), c.address);
    }
}

} // namespace
} // namespace nordfalk
