#include "driver/failure_line.hpp"
#include "driver/failure_log.hpp"
#include "support/tables.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nordfalk {
namespace {

std::string lineText(const FatalError& error, Charset charset = Charset::utf8,
                     bool journal = false) {
    FailureLine line = failureLine(error, charset, journal);
    return std::string(line.bytes, line.size);
}

TEST(FailureLine, NamesMessageCodeLineInDecimalAndStep) {
    struct Case {
        FatalError error;
        std::string line;
    };
    const Case cases[] = {
        {{ErrorCode::fileNotFound, FailPlace::scheduleOpen, 0},
         "nordfalk: Datei nicht gefunden (error 53) before the first schedule line: opening "
         "nordfalk.cfg\n"},
        {{ErrorCode::pathAccessError, FailPlace::scheduleRead, 70000},
         "nordfalk: Pfad-/Datei-Zugriffsfehler (error 75) at schedule line 70000: reading "
         "nordfalk.cfg\n"},
        {{ErrorCode::invalidCall, FailPlace::scheduleLineTooLong, 2},
         "nordfalk: Unzul\xC3\xA4ssiger Funktionsaufruf (error 5) at schedule line 2: a schedule "
         "line longer than " +
             testing::withThousandsSeparators(textLimit) + " characters\n"},
        {{ErrorCode::invalidCall, FailPlace::expansionTooLong, 3},
         "nordfalk: Unzul\xC3\xA4ssiger Funktionsaufruf (error 5) at schedule line 3: the expanded "
         "text past " +
             testing::withThousandsSeparators(expandedTextLimit) + " characters\n"},
        {{ErrorCode::invalidCall, FailPlace::importLineTooLong, 4},
         "nordfalk: Unzul\xC3\xA4ssiger Funktionsaufruf (error 5) at schedule line 4: an import "
         "line past " +
             testing::withThousandsSeparators(textLimit) + " characters\n"},
        {{ErrorCode::tooManyFiles, FailPlace::importOpen, 0},
         "nordfalk: Zu viele Dateien (error 67) before the first schedule line: creating "
         "nordfalk.imp\n"},
        {{ErrorCode::diskFull, FailPlace::importWrite, 12},
         "nordfalk: Diskette/Festplatte voll (error 61) at schedule line 12: writing or closing "
         "nordfalk.imp\n"},
        {{ErrorCode::accessDenied, FailPlace::sendLineOpen, 7},
         "nordfalk: Zugriff nicht gestattet (error 70) at schedule line 7: creating nf_7.s01\n"},
        {{ErrorCode::diskFull, FailPlace::sendLineWrite, 7},
         "nordfalk: Diskette/Festplatte voll (error 61) at schedule line 7: writing or closing "
         "nf_7.s01\n"},
        {{ErrorCode::diskFull, FailPlace::signatureWrite, 1234567},
         "nordfalk: Diskette/Festplatte voll (error 61) at schedule line 1234567: writing or "
         "closing nf_1234567.s03\n"},
        {{ErrorCode::outOfStringSpace, FailPlace::memory, 4},
         "nordfalk: Platz f\xC3\xBCr Zeichenkette nicht ausreichend (error 14) at schedule line "
         "4: out of memory\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lineText(c.error), c.line);
    }
    EXPECT_EQ(
        lineText({ErrorCode::fileNotFound, FailPlace::scheduleOpen, 0}, Charset::utf8, true),
        "<3>nordfalk: Datei nicht gefunden (error 53) before the first schedule line: opening "
        "nordfalk.cfg\n");
}

TEST(FailureLog, StandardErrorUnlessTheReportStandsInThatFileOrItIsTheJournal) {
    const FileIdentity terminal{true, 5, 7, true};
    const FileIdentity logFile{true, 8, 99, false};
    const FileIdentity mailPipe{true, 13, 4242, false};
    const FileIdentity closed{};
    struct Case {
        FileIdentity out;
        FileIdentity err;
        const char* journalStream;
        int fd;
        bool journal;
    };
    const Case cases[] = {
        {closed, mailPipe, "", 2, false},         // >/dev/null, or closed: the line is all there is
        {terminal, mailPipe, "", 2, false},       // 2>mail
        {terminal, terminal, "", 2, false},       // a terminal: the report is unreadable there
        {logFile, logFile, "", -1, false},        // >log 2>&1: the report is there
        {terminal, closed, "", -1, false},        // 2>&-: nowhere to write
        {mailPipe, mailPipe, "13:4242", 2, true}, // both to the journal: with its priority
        {terminal, mailPipe, "13:4242", 2, true},
        {logFile, logFile, "13:4242", -1, false}, // the journal was inherited, not ours
        {terminal, mailPipe, "13:42420", 2, false},
        {terminal, mailPipe, "13:", 2, false},
        {terminal, mailPipe, "x13:4242", 2, false},
    };
    for (const Case& c : cases) {
        FailureLog log = chooseFailureLog(c.out, c.err, 2, c.journalStream);
        EXPECT_EQ(log.fd, c.fd) << c.journalStream;
        EXPECT_EQ(log.journal, c.journal) << c.journalStream;
    }
}

} // namespace
} // namespace nordfalk
