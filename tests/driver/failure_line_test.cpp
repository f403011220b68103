#include "driver/failure_line.hpp"
#include "driver/failure_log.hpp"

#include <gtest/gtest.h>

#include <iconv.h>
#include <string>

namespace nordfalk {
namespace {

std::string inCharset(const std::string& cp437, Charset charset) {
    char out[64];
    return std::string(out, appendInCharset(cp437, charset, out, 0, sizeof out));
}

std::string lineText(const FatalError& error, Charset charset = Charset::utf8,
                     bool journal = false) {
    FailureLine line = failureLine(error, charset, journal);
    return std::string(line.bytes, line.size);
}

// The C library's own code page 437 is the reference for every byte of the upper half.
TEST(FailureLine, CodePage437BecomesTheUtf8OfTheCLibrary) {
    iconv_t converter = ::iconv_open("UTF-8", "IBM437");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    for (int code = 0x80; code <= 0xFF; ++code) {
        char in = static_cast<char>(code);
        char out[8];
        char* inPointer = &in;
        char* outPointer = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        ASSERT_NE(::iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft),
                  static_cast<std::size_t>(-1));
        EXPECT_EQ(inCharset(std::string(1, in), Charset::utf8),
                  std::string(out, static_cast<std::size_t>(outPointer - out)))
            << code;
    }
    ::iconv_close(converter);
}

TEST(FailureLine, LocalesWithoutUnicodeStillReadTheMessage) {
    EXPECT_EQ(charsetNamed("UTF-8"), Charset::utf8);
    EXPECT_EQ(charsetNamed("utf8"), Charset::utf8);
    EXPECT_EQ(charsetNamed("ISO-8859-15"), Charset::latin1);
    EXPECT_EQ(charsetNamed("ANSI_X3.4-1968"), Charset::ascii);
    EXPECT_EQ(charsetNamed(""), Charset::ascii);
    EXPECT_EQ(inCharset("f\x81r \x84\x94\x8E\x99\x9A\xE1", Charset::latin1),
              "f\xFCr \xE4\xF6\xC4\xD6\xDC\xDF");
    EXPECT_EQ(inCharset("f\x81r \x84\x94\x8E\x99\x9A\xE1", Charset::ascii), "fuer aeoeAeOeUess");
    EXPECT_EQ(inCharset("\xB0\xC9", Charset::latin1), "??"); // box drawing has no Latin-1 form
}

TEST(FailureLine, NamesMessageCodeLineInDecimalAndStep) {
    struct Case {
        FatalError error;
        const char* line;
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
         "line longer than 32,767 characters\n"},
        {{ErrorCode::invalidCall, FailPlace::expansionTooLong, 3},
         "nordfalk: Unzul\xC3\xA4ssiger Funktionsaufruf (error 5) at schedule line 3: the expanded "
         "text past 32,753 characters\n"},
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

TEST(FailureLog, StandardErrorUnlessItIsTheConsoleOrTheJournal) {
    const FileIdentity terminal{true, 5, 7};
    const FileIdentity mailPipe{true, 13, 4242};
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
        {terminal, terminal, "", -1, false},      // a terminal, >log 2>&1: the report is there
        {terminal, closed, "", -1, false},        // 2>&-: nowhere to write
        {mailPipe, mailPipe, "13:4242", 2, true}, // both to the journal: with its priority
        {terminal, mailPipe, "13:4242", 2, true},
        {terminal, terminal, "13:4242", -1, false}, // the journal was inherited, not ours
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
