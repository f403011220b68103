// End-to-end runs of the built program: each in a scratch directory with the clock set by
// the test clock, console, exit status and every file on disk compared byte for byte.
#include "support/run_binary.hpp"
#include "support/sanitizer.hpp"
#include "support/scratch_directory.hpp"
#include "support/tables.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nordfalk::testing {
namespace {

using Files = std::vector<std::string>;

// The pointer to member picks which string of RunOptions to set, so one helper serves timeZone,
// arguments, limits and consoleTarget. The other fields keep their defaults, and run() overwrites
// the time afterwards.
RunOptions optionsWith(std::string RunOptions::*field, const std::string& value) {
    RunOptions options;
    options.*field = value;
    return options;
}

// Each test gets a fresh fixture and with it a directory of its own. The cases looped over inside
// one test share that directory, so a file left by one case is there when the next one runs.
class RunBinary : public ::testing::Test {
  protected:
    // An empty schedule means "keep the nordfalk.cfg that is there"; one is written empty only if
    // none exists. A test that needs the schedule missing, or something other than a plain file in
    // its place, must therefore call runProgram itself.
    RunResult run(const std::string& schedule, const std::string& time, RunOptions options = {}) {
        if (!schedule.empty() || !exists(scratch.file("nordfalk.cfg"))) {
            writeBytes(scratch.file("nordfalk.cfg"), schedule);
        }
        // This replaces any time already set in the options, so callers may reuse one RunOptions
        // for several times.
        options.time = time;
        return runProgram(NORDFALK_BINARY, scratch.path, options);
    }

    std::string imp() {
        return readBytes(scratch.file("nordfalk.imp"));
    }

    ScratchDirectory scratch;
};

// Covers how a single line is matched and cleaned: keywords and the XX wildcard in either case,
// runs of spaces made one, one closing # dropped ("a##" gives "a#"). A line that is not an entry
// or is not due gives no output, while an entry with too few parts ends the run with error 5.
TEST_F(RunBinary, EveryKindOfLineAt1400) {
    struct Case {
        std::string line;
        std::string decoded; // the console after the banner
        std::string imported;
        int status;
    };
    // The byte 0x84 is written as an escape so that the comparison is of single bytes, whatever
    // the encoding of the source. The "s" after it is no hex digit and so ends the escape.
    const std::string error5 = "Unzul\x84ssiger Funktionsaufruf";
    // In the expected reports the four digits before the colon follow the schedule line: 0001 for
    // a fault on the first line, 0000 in later tests for a fault before any line. A lone % expands
    // to nothing, yet the entry still fires and writes its line, unlike "BAKE#14:00##", which
    // writes none.
    const Case cases[] = {
        {"BAKE#XX:00#Es ist %T Uhr", "Decoded line: Es ist 14:00 Uhr\r\n",
         "beacon Es ist 14:00 Uhr\r\n", 0},
        {"wall#14:XX#Kaffeepause#", "Decoded line: Kaffeepause\r\n", "wall Kaffeepause\r\n", 0},
        {"Exec#xx:xx#cmd", "Decoded line: cmd\r\n", "cmd\r\n", 0},
        {"BAKE#XX:00#Guten   Tag", "Decoded line: Guten Tag\r\n", "beacon Guten Tag\r\n", 0},
        {"BAKE#13:00#Hallo", "", "", 0},
        {"BAKE#XX:XX#a##", "Decoded line: a#\r\n", "beacon a#\r\n", 0},
        {"BAKE#14:00##", "", "", 0},
        {"BAKE #XX:00#Hallo", "", "", 0},
        {" BAKE#XX:00#Hallo", "", "", 0},
        {"# Kommentar", "", "", 0},
        {"BAKE XX:00 Hallo", "", "", 0},
        {"", "", "", 0},
        {"BAKE#14:00#", reportBytes(error5, "0001:0201"), "", 5},
        {"bake", reportBytes(error5, "0001:0201"), "", 5},
        {"EXEC#XX:XX#%", "Decoded line: \r\n", "\r\n", 0},
        {"BAKE#XX:XX#%", "Decoded line: \r\n", "beacon \r\n", 0},
        {"BAKE#XX:XX#\x84 %n", "Decoded line: \x84 Donnerstag\r\n", "beacon \x84 Donnerstag\r\n",
         0},
    };
    for (const Case& c : cases) {
        RunResult result = run(c.line + "\r\n", at1400);
        EXPECT_EQ(result.status, c.status) << c.line;
        EXPECT_EQ(result.console, bannerBytes() + c.decoded) << c.line;
        EXPECT_EQ(imp(), c.imported) << c.line;
        // The listing is compared whole, so a stray temporary file or message piece fails the
        // case, also after a run that ended with error 5.
        EXPECT_EQ(listDirectory(scratch.path), (Files{"nordfalk.cfg", "nordfalk.imp"})) << c.line;
    }
}

TEST_F(RunBinary, EveryLineIsCountedAndNamesTheMessagePieces) {
    RunResult result =
        run("# Kommentar\r\n\r\nBAKE#13:00#nicht jetzt\r\r\nSEND#XX:XX#ALL#7#T#x\r\n", at1400);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, bannerBytes() + "Decoded line: ALL#7#T#x\r\n");
    // The run itself writes only the pieces s01 and s03. The piece s02 is named in the import
    // file, where the export command is to make it, so it must not be on disk yet.
    EXPECT_EQ(listDirectory(scratch.path),
              (Files{"nf_5.s01", "nf_5.s03", "nordfalk.cfg", "nordfalk.imp"}));
    EXPECT_EQ(readBytes(scratch.file("nf_5.s01")), "s ALL #7 T\r\n");
    EXPECT_EQ(imp(),
              crlfLines({"export -a nf_5.s02 x", "o copy nf_5.s01+nf_5.s02+nf_5.s03 nf_5.imp",
                         "o del nf_5.s01", "o del nf_5.s02", "o del nf_5.s03", "import nf_5.imp",
                         "impdel nordfalk.imp"}));
}

TEST_F(RunBinary, LineEndsNulAndCtrlZ) {
    struct Case {
        std::string schedule;
        std::string imported;
    };
    // The NUL case gives its length, 13, because a string built from the bare literal would stop
    // at the NUL. The Ctrl-Z case is split into two literals because the B and A of BAKE are hex
    // digits and would join the escape. Ctrl-Z ends the schedule even within a line: "Hal" still
    // fires, while "lo" and the next line are gone.
    const Case cases[] = {
        {"BAKE#XX:XX#a\nWALL#XX:XX#b\n", "beacon a\r\nwall b\r\n"},
        {"BAKE#XX:XX#a\rWALL#XX:XX#b", "beacon a\r\nwall b\r\n"},
        {"BAKE#XX:XX#a\r\nWALL#XX:XX#b\nEXEC#XX:XX#c\rEXEC#XX:XX#d",
         "beacon a\r\nwall b\r\nc\r\nd\r\n"},
        {std::string("BA\0KE#XX:XX#x", 13), "beacon x\r\n"},
        {"BAKE#XX:XX#Hallo\r\n\x1A"
         "BAKE#XX:XX#danach\r\n",
         "beacon Hallo\r\n"},
        {"BAKE#XX:XX#Hal\x1Alo\r\nBAKE#XX:XX#danach\r\n", "beacon Hal\r\n"},
    };
    for (const Case& c : cases) {
        RunResult result = run(c.schedule, at1400);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(imp(), c.imported) << c.schedule;
    }
}

TEST_F(RunBinary, LongLinesAndTwoEntriesInFileOrder) {
    const std::string text300(300, 'x');
    const std::string longestFiring(expandedTextLimit, 'y'); // its console line is a whole text
    // With its # this comment is exactly textLimit characters, the longest line that is accepted.
    // ShortEntryAndTooLongTextStopTheRunAtTheirLine has the same line one character longer, and
    // also a firing text one past expandedTextLimit.
    const std::string comment = "#" + std::string(textLimit - 1, 'c');
    RunResult result =
        run("WALL#XX:XX#" + text300 + "\r\n" + comment + "\r\nEXEC#14:00#" + longestFiring + "\r\n",
            at1400);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, bannerBytes() + "Decoded line: " + text300 +
                                  "\r\nDecoded line: " + longestFiring + "\r\n");
    EXPECT_EQ(imp(), "wall " + text300 + "\r\n" + longestFiring + "\r\n");
}

TEST_F(RunBinary, AnExportLineMayFillTheTextLimit) {
    const std::string text = sendTextWithExportLine(textLimit, "1");
    RunResult result = run("SEND#XX:XX#" + text + "\r\n", at1400);
    EXPECT_EQ(result.status, 0);
    const std::string imported = imp();
    // The text begins with three # signs, the ends of three empty words. Cutting them off leaves
    // the field that follows the prefix in the export line, and the empty words give the bare "s
    // # " in the first piece.
    const std::string exportLine = exportPrefix("1") + text.substr(3);
    // The first line end sits at index textLimit, which shows that the export line has exactly
    // that many characters and the limit is inclusive.
    EXPECT_EQ(imported.find("\r\n"), textLimit);
    EXPECT_EQ(imported.substr(0, exportLine.size() + 2), exportLine + "\r\n");
    EXPECT_EQ(readBytes(scratch.file("nf_1.s01")), "s  # \r\n");
}

TEST_F(RunBinary, ClockRoundingAndMidnightSeenThroughPlaceholders) {
    struct Case {
        std::string time;
        std::string decoded;
    };
    // Half a second rounds up: 23:59:59.30 stays in the old day and 23:59:59.50 is already the
    // next. The February rows carry the rounding into a leap year (2000) and a common one (2100).
    // For %R, 7 January 1999 gives 365 - 7 = 358, the days left to the end of 1999; the rows that
    // land in other years expect 0.
    const Case cases[] = {
        {"1999-12-31 23:59:59.30", "23:59 31.12.1999 Freitag 0"},
        {"1999-12-31 23:59:59.50", "00:00 01.01.2000 Samstag 0"},
        {"2000-02-28 23:59:59.60", "00:00 29.02.2000 Dienstag 0"},
        {"2100-02-28 23:59:59.60", "00:00 01.03.2100 Montag 0"},
        {"1999-01-07 14:05:00.10", "14:05 07.01.1999 Donnerstag 358"},
        {"1999-01-01 00:00:00.00", "00:00 01.01.1999 Freitag 364"},
        {"0000-01-01 12:00:00.00", "12:00 01.01.0000 Samstag 0"},
        {"0000-12-31 23:59:59.50", "00:00 01.01.0001 Montag 0"},
    };
    for (const Case& c : cases) {
        RunResult result = run("BAKE#XX:XX#%T %D %N %R\r\n", c.time);
        EXPECT_EQ(result.console, bannerBytes() + "Decoded line: " + c.decoded + "\r\n") << c.time;
    }
}

// The clock's instant is rounded first and made local afterwards: next to a change of the
// clocks the run works with the minute that the local clock shows at the rounded instant.
TEST_F(RunBinary, RoundedInstantAcrossADaylightSavingChangeInBerlin) {
    struct Case {
        std::string time; // UTC
        std::string imported;
    };
    // In the first row 00:59:59.60 UTC rounds to 01:00:00 UTC, which is 03:00 in Berlin, so "drei"
    // fires. Rounding the local 01:59:59.60 instead would give 02:00, an hour that day does not
    // have, and fire "zwei". In October 02:59:59.65 CEST likewise becomes 02:00 CET, not 03:00.
    const Case cases[] = {
        {"2026-03-29 00:59:59.60", "beacon 03:00 29.03.2026\r\nbeacon drei\r\n"}, // 01:59:59.60 CET
        {"2026-03-29 00:59:59.40", "beacon 01:59 29.03.2026\r\n"},
        {"2026-10-25 00:59:59.65",
         "beacon 02:00 25.10.2026\r\nbeacon zwei\r\n"}, // 02:59:59.65 CEST
        {"2026-10-25 01:59:59.65", "beacon 03:00 25.10.2026\r\nbeacon drei\r\n"}, // 02:59:59.65 CET
    };
    RunOptions berlin = optionsWith(&RunOptions::timeZone, "Europe/Berlin");
    for (const Case& c : cases) {
        // The wildcard entry shows which minute the run worked with, and the two fixed ones show
        // that matching used that same minute.
        RunResult result =
            run("BAKE#XX:XX#%T %D\r\nBAKE#02:00#zwei\r\nBAKE#03:00#drei\r\n", c.time, berlin);
        EXPECT_EQ(result.status, 0) << c.time;
        EXPECT_EQ(imp(), c.imported) << c.time;
    }
}

TEST_F(RunBinary, ARunWithNothingFiringEmptiesTheImportFile) {
    // Old content is put there first, so that an empty file afterwards proves the run cleared it;
    // otherwise the last run's commands would still be there to import again.
    writeBytes(scratch.file("nordfalk.imp"), "beacon from the last run\r\n");
    RunResult result =
        run("BAKE#03:00#nachts\r\n", at1400, optionsWith(&RunOptions::arguments, "ignored words"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, bannerBytes());
    EXPECT_EQ(imp(), "");
}

TEST_F(RunBinary, MissingScheduleLeavesTheImportFileUntouched) {
    writeBytes(scratch.file("nordfalk.imp"), "beacon from the last run\r\n");
    // The unlink is expected to fail: it confirms that the directory holds no schedule. Going
    // through run() would create an empty one and test something else.
    ASSERT_EQ(::unlink(scratch.file("nordfalk.cfg").c_str()), -1);
    RunOptions options;
    options.time = at1400;
    RunResult result = runProgram(NORDFALK_BINARY, scratch.path, options);
    EXPECT_EQ(result.status, 53);
    EXPECT_EQ(result.console, bannerBytes() + reportBytes("Datei nicht gefunden", "0000:0101"));
    // The schedule is opened before the import file is touched, so a run that cannot find its
    // schedule leaves the last run's commands in place.
    EXPECT_EQ(imp(), "beacon from the last run\r\n");
    EXPECT_EQ(listDirectory(scratch.path), (Files{"nordfalk.imp"}));
}

// Each block puts an obstacle where one file belongs and removes it at the end, so the next block
// meets only its own. A directory in place of a file also stops a run as root, which permission
// bits would not.
TEST_F(RunBinary, RealFaultsOfTheFileSystem) {
    const std::string error75 = "Pfad-/Datei-Zugriffsfehler";
    const std::string schedule = "BAKE#XX:XX#eins\r\nSEND#XX:XX#A#1#T#x\r\n";
    {
        ASSERT_EQ(::mkdir(scratch.file("nordfalk.cfg").c_str(), 0755), 0);
        RunOptions options;
        options.time = at1400;
        RunResult result = runProgram(NORDFALK_BINARY, scratch.path, options);
        EXPECT_EQ(result.status, 75);
        EXPECT_EQ(result.console, bannerBytes() + reportBytes(error75, "0000:0101"));
        EXPECT_EQ(listDirectory(scratch.path), (Files{"nordfalk.cfg"}));
        ASSERT_EQ(::rmdir(scratch.file("nordfalk.cfg").c_str()), 0);
    }
    {
        ASSERT_EQ(::mkdir(scratch.file("nordfalk.imp").c_str(), 0755), 0);
        RunResult result = run(schedule, at1400);
        EXPECT_EQ(result.status, 75);
        EXPECT_EQ(result.console, bannerBytes() + reportBytes(error75, "0000:0401"));
        EXPECT_EQ(listDirectory(scratch.path), (Files{"nordfalk.cfg", "nordfalk.imp"}));
        ASSERT_EQ(::rmdir(scratch.file("nordfalk.imp").c_str()), 0);
    }
    {
        ASSERT_EQ(::mkdir(scratch.file("nf_2.s03").c_str(), 0755), 0);
        RunResult result = run(schedule, at1400);
        EXPECT_EQ(result.status, 75);
        EXPECT_EQ(result.console, bannerBytes() +
                                      "Decoded line: eins\r\nDecoded line: A#1#T#x\r\n" +
                                      reportBytes(error75, "0002:0503"));
        // Whole entries only: nothing of the message whose piece failed.
        EXPECT_EQ(imp(), "beacon eins\r\n");
        // nf_2.s01 is not listed: a message that fails at its last piece leaves none of its pieces
        // behind.
        EXPECT_EQ(listDirectory(scratch.path), (Files{"nf_2.s03", "nordfalk.cfg", "nordfalk.imp"}));
        ASSERT_EQ(::rmdir(scratch.file("nf_2.s03").c_str()), 0);
    }
    {
        ASSERT_EQ(::unlink(scratch.file("nordfalk.imp").c_str()), 0);
        // Opening /dev/full works and writing to it fails for lack of space. The error therefore
        // comes after both lines are decoded, whereas the directory above stopped the run at the
        // open.
        ASSERT_EQ(::symlink("/dev/full", scratch.file("nordfalk.imp").c_str()), 0);
        RunResult result = run(schedule, at1400);
        EXPECT_EQ(result.status, 61);
        EXPECT_EQ(result.console, bannerBytes() +
                                      "Decoded line: eins\r\nDecoded line: A#1#T#x\r\n" +
                                      reportBytes("Diskette/Festplatte voll", "0002:0402"));
    }
}

// The steps that fail only once their file is open: reading the schedule, and writing out
// a piece of a message.
TEST_F(RunBinary, FaultsOfAFileThatIsOpen) {
    const std::string diskFull = "Diskette/Festplatte voll";
    const std::string schedule = "BAKE#XX:XX#eins\r\nSEND#XX:XX#A#1#T#x\r\n";
    const std::string decoded = "Decoded line: eins\r\nDecoded line: A#1#T#x\r\n";
    {
        // It opens like a file, and its first read fails: address 0 is never mapped.
        ASSERT_EQ(::symlink("/proc/self/mem", scratch.file("nordfalk.cfg").c_str()), 0);
        writeBytes(scratch.file("nordfalk.imp"), "beacon from the last run\r\n");
        RunOptions options;
        options.time = at1400;
        RunResult result = runProgram(NORDFALK_BINARY, scratch.path, options);
        EXPECT_EQ(result.status, 75);
        EXPECT_EQ(result.console,
                  bannerBytes() + reportBytes("Pfad-/Datei-Zugriffsfehler", "0000:0102"));
        // Here the old content is gone, unlike with a missing schedule: the open succeeded, so the
        // import file was already emptied when the first read failed.
        EXPECT_EQ(imp(), "");
        // The link has to go before the next run() writes a schedule, since a plain open for
        // writing would follow it into this test's own memory.
        ASSERT_EQ(::unlink(scratch.file("nordfalk.cfg").c_str()), 0);
    }
    {
        ASSERT_EQ(::symlink("/dev/full", scratch.file("nf_2.s01").c_str()), 0);
        RunResult result = run(schedule, at1400);
        EXPECT_EQ(result.status, 61);
        // The last two digits tell the step: 0502 is writing out the first piece, where 0501 in
        // the test of a running program is opening it. The third piece has 0504 and 0503 in the
        // same way.
        EXPECT_EQ(result.console, bannerBytes() + decoded + reportBytes(diskFull, "0002:0502"));
        EXPECT_EQ(imp(), "beacon eins\r\n");
        ASSERT_EQ(::unlink(scratch.file("nf_2.s01").c_str()), 0);
    }
    {
        ASSERT_EQ(::symlink("/dev/full", scratch.file("nf_2.s03").c_str()), 0);
        RunResult result = run(schedule, at1400);
        EXPECT_EQ(result.status, 61);
        EXPECT_EQ(result.console, bannerBytes() + decoded + reportBytes(diskFull, "0002:0504"));
        EXPECT_EQ(imp(), "beacon eins\r\n");
        // The first piece could be written here, so its absence shows that it is taken back when
        // the third one fails.
        EXPECT_FALSE(exists(scratch.file("nf_2.s01")));
    }
}

TEST_F(RunBinary, NoFreeFileHandle) {
    if (underAddressSanitizer) {
        GTEST_SKIP() << "a sanitized program needs handles of its own to start";
    }
    writeBytes(scratch.file("nordfalk.imp"), "beacon from the last run\r\n");
    // The program cannot even be loaded without one free handle, so the schedule's own
    // "no free handle" case is made real in the reader's tests instead.
    // One handle: the schedule opens, the directory cannot be opened for its lock; two:
    // the directory is locked, the import file cannot be opened.
    for (const auto& [limit, address] :
         {std::pair{"ulimit -n 4", "0000:0601"}, std::pair{"ulimit -n 5", "0000:0401"}}) {
        // Standard input, output and error take descriptors 0 to 2, so a limit of 4 leaves one
        // free and a limit of 5 leaves two.
        RunResult one = run("BAKE#XX:XX#eins\r\n", at1400, optionsWith(&RunOptions::limits, limit));
        EXPECT_EQ(one.status, 67) << limit;
        EXPECT_EQ(one.console, bannerBytes() + reportBytes("Zu viele Dateien", address)) << limit;
        // Both failures come before the import file is emptied, so the last run's content must
        // survive them.
        EXPECT_EQ(imp(), "beacon from the last run\r\n") << limit;
        EXPECT_EQ(listDirectory(scratch.path), (Files{"nordfalk.cfg", "nordfalk.imp"})) << limit;
    }
}

// A program that is running cannot be opened for writing: the nearest Linux has to another
// program's lock on a file.
TEST_F(RunBinary, ARunningProgramInPlaceOfAFileRefusesAccess) {
    const std::string schedule = "BAKE#XX:XX#eins\r\nSEND#XX:XX#A#1#T#x\r\n";
    struct Case {
        std::string file;
        std::string decoded;
        std::string address;
    };
    const Case cases[] = {
        {"nordfalk.imp", "", "0000:0401"},
        {"nf_2.s01", "Decoded line: eins\r\nDecoded line: A#1#T#x\r\n", "0002:0501"},
    };
    for (const Case& c : cases) {
        // A directory for each case keeps the busy program out of the way of the next one. run()
        // works in the fixture's directory, so the schedule is written and the program started by
        // hand.
        ScratchDirectory busy;
        const std::string program = busy.file(c.file);
        writeBytes(program, readBytes("/bin/sleep"));
        ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
        // The parent must give the child time to reach its exec, as the file refuses writers only
        // while it is being executed. If the exec fails, the child leaves with _exit and does not
        // go on running the tests.
        pid_t sleeper = ::fork();
        ASSERT_GE(sleeper, 0);
        if (sleeper == 0) {
            ::execl(program.c_str(), program.c_str(), "10", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::usleep(200 * 1000);
        writeBytes(busy.file("nordfalk.cfg"), schedule);
        RunOptions options;
        options.time = at1400;
        RunResult result = runProgram(NORDFALK_BINARY, busy.path, options);
        ::kill(sleeper, SIGKILL);
        ::waitpid(sleeper, nullptr, 0);
        EXPECT_EQ(result.status, 70) << c.file;
        EXPECT_EQ(result.console,
                  bannerBytes() + c.decoded + reportBytes("Zugriff nicht gestattet", c.address))
            << c.file;
    }
}

TEST_F(RunBinary, ShortEntryAndTooLongTextStopTheRunAtTheirLine) {
    const std::string error5 = "Unzul\x84ssiger Funktionsaufruf";
    struct Case {
        std::string schedule;
        std::string decoded;
        std::string imported;
        std::string address;
    };
    // Each bad line stands between two good ones: "eins" must be kept and "drei" never reached.
    // The short entry stops the run although 03:00 is not the current minute, so the parts are
    // counted before the time is compared. Only the last case shows its bad line decoded, because
    // its text is within the limit and just the export line made from it is too long.
    const Case cases[] = {
        {"BAKE#XX:XX#eins\r\nBAKE#03:00\r\nBAKE#XX:XX#drei\r\n", "Decoded line: eins\r\n",
         "beacon eins\r\n", "0002:0201"},
        {"BAKE#XX:XX#eins\r\nBAKE#XX:XX#" + std::string(expandedTextLimit + 1, 'z') +
             "\r\nBAKE#XX:XX#drei\r\n",
         "Decoded line: eins\r\n", "beacon eins\r\n", "0002:0301"},
        {"BAKE#XX:XX#eins\r\n#" + std::string(textLimit, 'c') + "\r\nBAKE#XX:XX#drei\r\n",
         "Decoded line: eins\r\n", "beacon eins\r\n", "0002:0103"},
        // Three empty words and a field whose export line would pass the limit by one.
        {"BAKE#XX:XX#eins\r\nSEND#XX:XX#" + sendTextWithExportLine(textLimit + 1, "2") +
             "\r\nBAKE#XX:XX#drei\r\n",
         "Decoded line: eins\r\nDecoded line: " + sendTextWithExportLine(textLimit + 1, "2") +
             "\r\n",
         "beacon eins\r\n", "0002:0403"},
    };
    for (const Case& c : cases) {
        RunResult result = run(c.schedule, at1400);
        EXPECT_EQ(result.status, 5);
        EXPECT_EQ(result.console, bannerBytes() + c.decoded + reportBytes(error5, c.address));
        EXPECT_EQ(imp(), c.imported);
    }
}

TEST_F(RunBinary, AClosedOrFullConsoleNeverStopsTheWork) {
    // The console output must be larger than a pipe holds, or the writes could all succeed after
    // head has gone. Each round prints at least 29 + 23 bytes, over 150,000 in all, against the
    // usual 65,536 of a Linux pipe.
    std::string schedule;
    for (int i = 0; i < 3000; ++i) {
        schedule += "BAKE#XX:XX#Zeile " + std::to_string(i) + " %T\r\nSEND#XX:XX#A#1#T#x\r\n";
    }
    RunResult normal = run(schedule, at1400);
    ASSERT_EQ(normal.status, 0);
    const std::string expected = imp();
    // The 3000 rounds make 6000 lines, so this is the last piece of the last message. Finding it
    // again shows that a run went through to the end.
    const std::string lastPiece = readBytes(scratch.file("nf_6000.s03"));
    for (const std::string& target :
         {std::string("| head -c1 >/dev/null"), std::string("> /dev/full")}) {
        // The results of the normal run are removed first, so that the comparisons below cannot
        // pass on old files.
        ASSERT_EQ(::unlink(scratch.file("nordfalk.imp").c_str()), 0);
        ASSERT_EQ(::unlink(scratch.file("nf_6000.s03").c_str()), 0);
        // The empty schedule keeps the long one already on disk.
        RunResult result = run("", at1400, optionsWith(&RunOptions::consoleTarget, target));
        EXPECT_EQ(result.status, 0) << target;
        EXPECT_EQ(imp(), expected) << target;
        EXPECT_EQ(readBytes(scratch.file("nf_6000.s03")), lastPiece) << target;
    }
}

} // namespace
} // namespace nordfalk::testing
