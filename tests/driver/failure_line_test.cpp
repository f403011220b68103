/*
 * Checks the single line that a failed or stopped run reports, comparing the whole text down to
 * its final newline. A FatalError goes through failureLine together with the charset, the journal
 * flag and, where a test gives them, the ownership facts and the minute of the run; stopLine does
 * the same for a signal. The words for the failed step are also checked on their own through
 * writeStepWords, and chooseFailureLog is checked for where the line goes. Ownership facts and
 * file identities are filled in by hand, so the cases need no real files or accounts.
 */
#include "common/schedule_reader.hpp"
#include "driver/failure_line.hpp"
#include "driver/failure_log.hpp"
#include "support/tables.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace nordfalk {
namespace {

// Leaves out the ownership and the minute, so the lines checked through it carry neither advice
// nor a part about lost entries. The text is taken by its size, not up to a NUL.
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
             testing::withThousandsSeparators(textLimit) + " characters, or than " +
             testing::withThousandsSeparators(scheduleLineByteLimit) +
             " bytes with its NUL bytes\n"},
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
    // The journal flag puts a priority in front and changes nothing else; <3> is the error level
    // in the prefix form the systemd journal reads.
    EXPECT_EQ(
        lineText({ErrorCode::fileNotFound, FailPlace::scheduleOpen, 0}, Charset::utf8, true),
        "<3>nordfalk: Datei nicht gefunden (error 53) before the first schedule line: opening "
        "nordfalk.cfg\n");
}

// A call of the system that failed adds its reason; a refusal adds who owns what and a
// hint, from the facts the driver looked up. The reasons are the C library's words.
TEST(FailureLine, SaysWhyWhoOwnsWhatAndWhatToDo) {
    auto account = [](const char* name) {
        AccountName named{};
        std::snprintf(named.text, sizeof named.text, "%s", name);
        return named;
    };
    // The facts behind the chown advice: a known owner, root, who differs from the account of the
    // run, mailbox.
    FileOwnership rootsFile;
    rootsFile.known = true;
    rootsFile.owner = account("root");
    rootsFile.run = account("mailbox");
    // Still root against mailbox, but the owner is now that of the directory. The expected advice
    // changes from chown to running the program as the directory's owner.
    FileOwnership rootsDirectory = rootsFile;
    rootsDirectory.ofDirectory = true;
    std::snprintf(rootsDirectory.directory, sizeof rootsDirectory.directory, "/var/lib/mailbox");
    // With the same account on both sides ownership explains nothing, so the missing owner bit
    // decides: S_IWUSR leads to chmod u+w.
    FileOwnership readOnly = rootsFile;
    readOnly.owner = account("mailbox");
    readOnly.sameAccount = true;
    readOnly.ownerLacks = S_IWUSR;
    // The owner lacks no permission here, so there is nothing to advise and the line ends after
    // the system's reason, as it does when no ownership is known.
    FileOwnership writable = readOnly;
    writable.ownerLacks = 0;
    const std::string created = "nordfalk: Pfad-/Datei-Zugriffsfehler (error 75) before the first "
                                "schedule line: creating nordfalk.imp: ";
    const std::string denied = created + std::strerror(EACCES);
    struct Case {
        FatalError error;
        FileOwnership ownership;
        std::string line;
    };
    // EACCES and EPERM both bring out the ownership advice, while EROFS with the same facts does
    // not. EWOULDBLOCK is worded as a lock held by another program instead of the strerror text.
    // EMFILE and EFBIG keep the strerror text and add the limit to raise, without needing any
    // ownership facts.
    const Case cases[] = {
        {{ErrorCode::pathAccessError, FailPlace::importOpen, 0, EACCES},
         rootsFile,
         denied + "; nordfalk.imp belongs to root; this run is mailbox; as root: chown mailbox "
                  "nordfalk.imp\n"},
        {{ErrorCode::pathAccessError, FailPlace::sendLineOpen, 7, EPERM},
         rootsFile,
         "nordfalk: Pfad-/Datei-Zugriffsfehler (error 75) at schedule line 7: creating nf_7.s01: " +
             std::string(std::strerror(EPERM)) +
             "; nf_7.s01 belongs to root; this run is mailbox; as root: chown mailbox nf_7.s01\n"},
        {{ErrorCode::pathAccessError, FailPlace::importOpen, 0, EACCES},
         rootsDirectory,
         denied + "; the directory /var/lib/mailbox belongs to root; this run is mailbox; run it "
                  "as that account: runuser -u root -- nordfalk\n"},
        {{ErrorCode::pathAccessError, FailPlace::importOpen, 0, EACCES},
         readOnly,
         denied + "; nordfalk.imp is read-only for its owner mailbox: chmod u+w nordfalk.imp\n"},
        {{ErrorCode::pathAccessError, FailPlace::importOpen, 0, EACCES}, writable, denied + "\n"},
        {{ErrorCode::pathAccessError, FailPlace::importOpen, 0, EACCES}, {}, denied + "\n"},
        // Owners matter only where the system refused access.
        {{ErrorCode::pathAccessError, FailPlace::importOpen, 0, EROFS},
         rootsFile,
         created + std::strerror(EROFS) + "\n"},
        {{ErrorCode::accessDenied, FailPlace::importOpen, 0, EWOULDBLOCK},
         {},
         "nordfalk: Zugriff nicht gestattet (error 70) before the first schedule line: creating "
         "nordfalk.imp: another program holds a lock on it\n"},
        {{ErrorCode::fileNotFound, FailPlace::scheduleOpen, 0, EMFILE},
         {},
         "nordfalk: Datei nicht gefunden (error 53) before the first schedule line: opening "
         "nordfalk.cfg: " +
             std::string(std::strerror(EMFILE)) +
             "; more open files must be allowed (ulimit -n, or LimitNOFILE= of the service)\n"},
        {{ErrorCode::diskFull, FailPlace::importWrite, 3, EFBIG},
         {},
         "nordfalk: Diskette/Festplatte voll (error 61) at schedule line 3: writing or closing "
         "nordfalk.imp: " +
             std::string(std::strerror(EFBIG)) +
             "; a limit on the size of files stops it (ulimit -f, or LimitFSIZE= of the "
             "service)\n"},
    };
    for (const Case& c : cases) {
        FailureLine line = failureLine(c.error, Charset::utf8, false, c.ownership);
        EXPECT_EQ(std::string(line.bytes, line.size), c.line);
    }
}

// Each missing permission gets its own mend, and a link is named as a link: nothing is
// advised that would act on what it points to.
TEST(FailureLine, AdvisesOnlyWhatIsSafeToTypeForTheNameItself) {
    auto account = [](const char* name) {
        AccountName named{};
        std::snprintf(named.text, sizeof named.text, "%s", name);
        return named;
    };
    // The common base of the cases below: the run owns the file, so a variant differs by the
    // permission that is missing, by being about the directory, or by being a link.
    FileOwnership own;
    own.known = true;
    own.sameAccount = true;
    own.owner = account("mailbox");
    own.run = account("mailbox");
    FileOwnership unreadable = own;
    unreadable.ownerLacks = S_IRUSR;
    FileOwnership directory = own;
    directory.ofDirectory = true;
    std::snprintf(directory.directory, sizeof directory.directory, "/var/lib/mailbox");
    // Two missing bits must end up in one command: write and search together give chmod u+wx, and
    // the wording becomes "neither writable nor searchable".
    FileOwnership closedDirectory = directory;
    closedDirectory.ownerLacks = S_IWUSR | S_IXUSR;
    FileOwnership unsearchable = directory;
    unsearchable.ownerLacks = S_IXUSR;
    // The link flag has to win over sameAccount, which is still true from the copy. chmod and
    // chown follow a link to its target, here /etc/passwd, so the expected line offers neither; rm
    // acts on the link itself.
    FileOwnership link = own;
    link.isLink = true;
    link.owner = account("nobody");
    std::snprintf(link.linkTarget, sizeof link.linkTarget, "/etc/passwd");
    const std::string denied = std::strerror(EACCES);
    struct Case {
        FatalError error;
        FileOwnership ownership;
        std::string line;
    };
    // With directory facts the advice names the directory even though the step names a file:
    // creating nf_4.s01 needs write and search permission on /var/lib/mailbox, not on the file.
    const Case cases[] = {
        {{ErrorCode::pathAccessError, FailPlace::scheduleOpen, 0, EACCES},
         unreadable,
         "nordfalk: Pfad-/Datei-Zugriffsfehler (error 75) before the first schedule line: "
         "opening nordfalk.cfg: " +
             denied +
             "; nordfalk.cfg is not readable for its owner mailbox: chmod u+r "
             "nordfalk.cfg\n"},
        {{ErrorCode::pathAccessError, FailPlace::sendLineOpen, 4, EACCES},
         closedDirectory,
         "nordfalk: Pfad-/Datei-Zugriffsfehler (error 75) at schedule line 4: creating nf_4.s01: " +
             denied +
             "; the directory /var/lib/mailbox is neither writable nor searchable for its owner "
             "mailbox: chmod u+wx /var/lib/mailbox\n"},
        {{ErrorCode::pathAccessError, FailPlace::scheduleOpen, 0, EACCES},
         unsearchable,
         "nordfalk: Pfad-/Datei-Zugriffsfehler (error 75) before the first schedule line: "
         "opening nordfalk.cfg: " +
             denied +
             "; the directory /var/lib/mailbox is not searchable for its owner mailbox: chmod "
             "u+x /var/lib/mailbox\n"},
        {{ErrorCode::pathAccessError, FailPlace::importOpen, 0, EACCES},
         link,
         "nordfalk: Pfad-/Datei-Zugriffsfehler (error 75) before the first schedule line: "
         "creating nordfalk.imp: " +
             denied +
             "; nordfalk.imp is a symbolic link to /etc/passwd, owned by nobody; nothing is "
             "advised that would act on what it points to: if the link does not belong there, "
             "remove the link itself: rm nordfalk.imp\n"},
    };
    for (const Case& c : cases) {
        FailureLine line = failureLine(c.error, Charset::utf8, false, c.ownership);
        EXPECT_EQ(std::string(line.bytes, line.size), c.line);
    }
}

// What a failure or a stop lost: the minute's entries from the line that was not handled
// on, for good, and the checker's command that shows what they would have written.
TEST(FailureLine, SaysWhatWasLostAndHowToSeeIt) {
    RunMinute minute{};
    std::snprintf(minute.text, sizeof minute.text, "1999-01-07 14:00");
    // The quotes keep date and time together as one argument of --at; without them the shell would
    // split the text at the space.
    const std::string see =
        "; what they would have written: nordfalk-check --at '1999-01-07 14:00'";
    auto text = [](const FailureLine& line) { return std::string(line.bytes, line.size); };
    EXPECT_EQ(
        text(failureLine({ErrorCode::invalidCall, FailPlace::timeSlotTooShort, 3}, Charset::utf8,
                         false, {}, minute)),
        "nordfalk: Unzul\xC3\xA4ssiger Funktionsaufruf (error 5) at schedule line 3: a keyword "
        "line too short to hold a time slot; lost for good: the entries of 1999-01-07 14:00 "
        "from schedule line 3 on" +
            see + "\n");
    EXPECT_EQ(text(failureLine({ErrorCode::fileNotFound, FailPlace::scheduleOpen, 0, ENOENT},
                               Charset::utf8, false, {}, minute)),
              "nordfalk: Datei nicht gefunden (error 53) before the first schedule line: opening "
              "nordfalk.cfg: " +
                  std::string(std::strerror(ENOENT)) +
                  "; lost for good: every entry of 1999-01-07 14:00" + see + "\n");
    // For a stop the number is the last line that was handled, so the loss begins one later: 1234
    // handled, lost from 1235. A failure names the line that is lost itself.
    EXPECT_EQ(text(stopLine(SIGTERM, 1234, false, minute)),
              "nordfalk: stopped by SIGTERM after schedule line 1234; the lines after it were not "
              "handled; lost for good: the entries of 1999-01-07 14:00 from schedule line 1235 on" +
                  see + "\n");
    EXPECT_EQ(text(stopLine(SIGINT, 0, true, minute)),
              "<4>nordfalk: stopped by SIGINT before the first schedule line; no entry was "
              "handled; lost for good: every entry of 1999-01-07 14:00" +
                  see + "\n");
}

// The minute as the checker's --at takes it; the offset only where the clock shows the
// minute twice, so that the command names the one the run stood for.
TEST(FailureLine, TheMinuteCarriesItsOffsetWhereTheClockShowsItTwice) {
    // The old value is copied before setenv can invalidate it. The pointer is used afterwards only
    // to tell an unset TZ from an empty one.
    const char* zone = std::getenv("TZ");
    const std::string before = zone != nullptr ? zone : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    struct Case {
        std::int64_t instant;
        std::string minute;
    };
    // 25 October 2026: at 01:00 UTC the clock goes back from 03:00 CEST to 02:00 CET.
    const std::int64_t change = 1792890000;
    // Half an hour before the change is 00:30 UTC, shown as 02:30 at +02:00; half an hour after it
    // is 01:30 UTC, shown as 02:30 again at +01:00. The repeated hour runs from 02:00 to 02:59.
    // Its first minute, an hour before the change, therefore has an offset, while 01:59 and 03:00
    // on either side have none.
    const Case cases[] = {
        {change - 1800, "2026-10-25 02:30 UTC+02:00"},
        {change + 1800, "2026-10-25 02:30 UTC+01:00"},
        {change - 3600 - 60, "2026-10-25 01:59"},
        {change + 3600, "2026-10-25 03:00"},
        {change - 3600, "2026-10-25 02:00 UTC+02:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runMinuteOf(clockReadingAt(c.instant, 0)).text, c.minute) << c.instant;
    }
    // The checks above are EXPECTs, which let the test go on after a mismatch, so the zone is put
    // back even when a case fails.
    if (zone != nullptr) {
        ::setenv("TZ", before.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

// The step words come from the one table of failure places; the README's step table shows
// them with the file in backticks and <n> for the line.
TEST(FailureLine, StepWordsComeFromTheTableOfPlaces) {
    char words[256];
    writeStepWords(FailPlace::sendLineWrite, 12, false, words, sizeof words);
    EXPECT_STREQ(words, "writing or closing nf_12.s01");
    // In this form the line passed in no longer shows, 12 becomes <n>. The backticks go around the
    // file name alone; a step without a file, like the expansion below, has none.
    writeStepWords(FailPlace::sendLineWrite, 12, true, words, sizeof words);
    EXPECT_STREQ(words, "writing or closing `nf_<n>.s01`");
    writeStepWords(FailPlace::expansionTooLong, 1, true, words, sizeof words);
    EXPECT_EQ(std::string(words), "the expanded text past " +
                                      testing::withThousandsSeparators(expandedTextLimit) +
                                      " characters");
    // A result of zero means that the place has no step words.
    EXPECT_EQ(writeStepWords(FailPlace::unknown, 1, false, words, sizeof words), 0U);
    // Walking the table covers a newly added row without a change here: it must give some words,
    // and no opening brace may be left in them.
    for (const FailPlaceRow& row : failPlaces) {
        EXPECT_GT(writeStepWords(row.place, 1, false, words, sizeof words), 0U);
        EXPECT_EQ(std::string(words).find('{'), std::string::npos) << words;
    }
}

TEST(FailureLog, StandardErrorUnlessTheReportStandsInThatFileOrItIsTheJournal) {
    // The two numbers identify a file and the last flag marks a terminal. That flag decides when
    // both streams are the same: a shared terminal still gets the line, a shared log file does
    // not.
    const FileIdentity terminal{true, 5, 7, true};
    const FileIdentity logFile{true, 8, 99, false};
    const FileIdentity mailPipe{true, 13, 4242, false};
    // The default value stands for a stream that is not open or not to be counted.
    const FileIdentity closed{};
    struct Case {
        FileIdentity out;
        FileIdentity err;
        const char* journalStream;
        int fd;
        bool journal;
    };
    // The journal variable holds device and inode as "13:4242" and has to match standard error in
    // full: 13:42420 is another inode, and "13:" or "x13:4242" match nothing. A match comes before
    // the rule about a shared file, so two streams into the journal still give descriptor 2, now
    // with a priority.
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
        // The 2 is the descriptor handed back when the line is to be written; -1 in the table
        // means that it is not written at all.
        FailureLog log = chooseFailureLog(c.out, c.err, 2, c.journalStream);
        EXPECT_EQ(log.fd, c.fd) << c.journalStream;
        EXPECT_EQ(log.journal, c.journal) << c.journalStream;
    }
}

} // namespace
} // namespace nordfalk
