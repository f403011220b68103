// How a failed run reaches the sysop besides the console: the line on standard error under
// cron and systemd, the answers to --help and --version, and a file-size limit. Each case
// runs the built program in a scratch directory, as cron or a shell would start it.
#include "support/run_binary.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk::testing {
namespace {

using Files = std::vector<std::string>;

class FailureReporting : public ::testing::Test {
  protected:
    RunResult run(const std::string& limits, const std::string& arguments = "",
                  const std::string& program = NORDFALK_BINARY) {
        RunOptions options;
        options.time = at1400;
        options.limits = limits;
        options.arguments = arguments;
        return runProgram(program, scratch.path, options);
    }

    ScratchDirectory scratch;
};

// The end of the line of a run at 14:00 that handled nothing from schedule line `line` on.
std::string lostAt1400(std::uint64_t line) {
    return lostPart(minuteOf(at1400), line);
}

TEST_F(FailureReporting, AFailedRunWritesOneLineToStandardErrorInTheLocalesCharacterSet) {
    const std::string error5 = "Unzul\x84ssiger Funktionsaufruf";
    struct Case {
        std::string schedule; // empty: no schedule at all
        std::string locale;
        std::string console; // after the banner, exactly as without the line
        std::string errors;
        int status;
    };
    const Case cases[] = {
        {"", "C.UTF-8", reportBytes("Datei nicht gefunden", "0000:0101"),
         "nordfalk: Datei nicht gefunden (error 53) before the first schedule line: opening "
         "nordfalk.cfg: No such file or directory" +
             lostAt1400(0) + "\n",
         53},
        {"# eins\r\nBAKE#XX:XX#zwei\r\nBAKE#12:00\r\n", "C.UTF-8",
         "Decoded line: zwei\r\n" + reportBytes(error5, "0003:0201"),
         "nordfalk: Unzul\xC3\xA4ssiger Funktionsaufruf (error 5) at schedule line 3: a keyword "
         "line too short to hold a time slot" +
             lostAt1400(3) + "\n",
         5},
        {"BAKE#12:00\r\n", "C", reportBytes(error5, "0001:0201"),
         "nordfalk: Unzulaessiger Funktionsaufruf (error 5) at schedule line 1: a keyword line "
         "too short to hold a time slot" +
             lostAt1400(1) + "\n",
         5},
        {"BAKE#XX:XX#eins\r\n", "C.UTF-8", "Decoded line: eins\r\n", "", 0},
    };
    for (const Case& c : cases) {
        ::unlink(scratch.file("nordfalk.cfg").c_str());
        if (!c.schedule.empty()) {
            writeBytes(scratch.file("nordfalk.cfg"), c.schedule);
        }
        RunResult result = run("export LANG=C LC_CTYPE= LC_ALL=" + c.locale);
        EXPECT_EQ(result.status, c.status) << c.schedule;
        EXPECT_EQ(result.console, bannerBytes() + c.console) << c.schedule;
        EXPECT_EQ(result.errors, c.errors) << c.schedule;
    }
}

TEST_F(FailureReporting, TheLineNamesThePieceFileOfTheEntry) {
    writeBytes(scratch.file("nordfalk.cfg"), "\r\nSEND#XX:XX#A#1#T#x\r\n");
    ASSERT_EQ(::mkdir(scratch.file("nf_2.s03").c_str(), 0755), 0);
    RunResult result = run("export LC_ALL=C.UTF-8");
    EXPECT_EQ(result.status, 75);
    EXPECT_EQ(result.errors, "nordfalk: Pfad-/Datei-Zugriffsfehler (error 75) at schedule line 2: "
                             "creating nf_2.s03: Is a directory" +
                                 lostAt1400(2) + "\n");
}

TEST_F(FailureReporting, NoRepeatWhenStandardErrorIsTheConsole) {
    // ">log 2>&1": the report stands in the log once.
    RunResult result = run("exec 2>&1");
    EXPECT_EQ(result.status, 53);
    EXPECT_EQ(result.console, bannerBytes() + reportBytes("Datei nicht gefunden", "0000:0101"));
    EXPECT_EQ(result.errors, "");
}

TEST_F(FailureReporting, TheJournalGetsTheLineAtErrorPriority) {
    // systemd names the stream it connected in JOURNAL_STREAM, as device:inode; the journal
    // reads a "<3>" in front of a line as error priority. Also when the console goes to the
    // same stream, whose report the journal keeps as a plain line.
    const std::string line = "<3>nordfalk: Datei nicht gefunden (error 53) before the first "
                             "schedule line: opening nordfalk.cfg: No such file or directory" +
                             lostAt1400(0) + "\n";
    const std::string journal =
        "export LC_ALL=C.UTF-8 JOURNAL_STREAM=$(stat -L -c %d:%i /dev/stderr)";
    RunResult apart = run(journal);
    EXPECT_EQ(apart.status, 53);
    EXPECT_EQ(apart.console, bannerBytes() + reportBytes("Datei nicht gefunden", "0000:0101"));
    EXPECT_EQ(apart.errors, line);
    RunResult together = run("exec 2>&1; " + journal);
    EXPECT_EQ(together.console,
              bannerBytes() + reportBytes("Datei nicht gefunden", "0000:0101") + line);
    // A JOURNAL_STREAM left over from elsewhere names another file: no priority, no repeat.
    RunResult stale = run("exec 2>&1; export JOURNAL_STREAM=1:1");
    EXPECT_EQ(stale.console, bannerBytes() + reportBytes("Datei nicht gefunden", "0000:0101"));
}

TEST_F(FailureReporting, OnATerminalTheReadableLineIsShownToo) {
    // Standard output and standard error are one terminal, as for a sysop who runs the
    // program by hand: the report is code page 437 with its line in hex, so the line in the
    // locale's character set comes after it. The terminal passes the bytes as they are
    // (-opost), so that they can be compared.
    writeBytes(scratch.file("nordfalk.cfg"), "# eins\r\nBAKE#12:00\r\n");
    RunResult result = run("export LC_ALL=C.UTF-8",
                           std::string("-qec \"stty -opost; exec '") + NORDFALK_BINARY +
                               "'\" /dev/null </dev/null",
                           "script");
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.console,
              bannerBytes() + reportBytes("Unzul\x84ssiger Funktionsaufruf", "0002:0201") +
                  "nordfalk: Unzul\xC3\xA4ssiger Funktionsaufruf (error 5) at schedule line 2: a "
                  "keyword line too short to hold a time slot" +
                  lostAt1400(2) + "\n");
}

TEST_F(FailureReporting, AnOptionIsNeverARun) {
    writeBytes(scratch.file("nordfalk.cfg"), "BAKE#XX:XX#eins\r\n");
    const std::string lastRun = "beacon from the last run\r\n";
    const std::string usage = "Usage: nordfalk\n";
    const std::string version = "nordfalk 1.0i\n";
    const std::string refused = "; a run takes no options, nothing was done. Try 'nordfalk "
                                "--help'.\n";
    struct Case {
        std::string arguments;
        std::string console; // the start of standard output
        std::string errors;
        int status;
    };
    const Case cases[] = {
        {"--help", usage, "", 0},
        {"-h", usage, "", 0},
        {"--version", version, "", 0},
        {"-V", version, "", 0},
        {"--dry-run", "", "nordfalk: unknown option '--dry-run'" + refused, 2},
        {"-n", "", "nordfalk: unknown option '-n'" + refused, 2},
        {"-", "", "nordfalk: unknown option '-'" + refused, 2},
        {"word -x", "", "nordfalk: unknown option '-x'" + refused, 2},
        {"--help --version", "", "nordfalk: option '--help' must stand alone" + refused, 2},
        {"-V word", "", "nordfalk: option '-V' must stand alone" + refused, 2},
    };
    for (const Case& c : cases) {
        writeBytes(scratch.file("nordfalk.imp"), lastRun);
        RunResult result = run("", c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        EXPECT_EQ(result.console.substr(0, c.console.size()), c.console) << c.arguments;
        EXPECT_EQ(result.console.empty(), c.console.empty()) << c.arguments;
        EXPECT_EQ(result.errors, c.errors) << c.arguments;
        EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")), lastRun) << c.arguments;
        EXPECT_EQ(listDirectory(scratch.path), (Files{"nordfalk.cfg", "nordfalk.imp"}));
    }
    // The help names the way to see a run without doing it.
    EXPECT_NE(run("", "--help").console.find("nordfalk-check --at now"), std::string::npos);
    // Words that do not begin with "-" are whatever started the program passing some.
    RunResult words = run("", "cron 'two words'");
    EXPECT_EQ(words.status, 0);
    EXPECT_EQ(words.console, bannerBytes() + "Decoded line: eins\r\n");
    EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")), "beacon eins\r\n");
}

TEST_F(FailureReporting, AFileSizeLimitIsAFullDisk) {
    // 300 lines of 26 bytes, written out when the import file is closed: the limit of one
    // block of 1024 bytes falls inside the fortieth line. The console goes through a pipe,
    // out of the limit's reach, so that the report can be read.
    std::string schedule;
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        std::string text = "Zeile " + std::to_string(1000 + i) + " um %T";
        schedule += "BAKE#XX:XX#" + text + "\r\n";
        expected += "beacon Zeile " + std::to_string(1000 + i) + " um 14:00\r\n";
    }
    writeBytes(scratch.file("nordfalk.cfg"), schedule);
    ScratchDirectory capture;
    RunOptions options;
    options.time = at1400;
    options.limits = "export LC_ALL=C.UTF-8; ulimit -f 1";
    options.consoleTarget =
        "2>'" + capture.file("errors") + "' | cat > '" + capture.file("console") + "'";
    RunResult result = runProgram(NORDFALK_BINARY, scratch.path, options);
    EXPECT_EQ(result.status, 61);
    const std::string console = readBytes(capture.file("console"));
    const std::string tail = reportBytes("Diskette/Festplatte voll", "012C:0402");
    ASSERT_GE(console.size(), tail.size());
    EXPECT_EQ(console.substr(console.size() - tail.size()), tail);
    EXPECT_EQ(readBytes(capture.file("errors")),
              "nordfalk: Diskette/Festplatte voll (error 61) at schedule line 300: "
              "writing or closing nordfalk.imp: File too large; a limit on the size of files "
              "stops it (ulimit -f, or LimitFSIZE= of the service)" +
                  lostAt1400(300) + "\n");
    // What reached the file is whole lines of the run, in order, within the limit.
    const std::string imp = readBytes(scratch.file("nordfalk.imp"));
    EXPECT_LE(imp.size(), 1024u);
    EXPECT_GT(imp.size(), 0u);
    EXPECT_EQ(expected.substr(0, imp.size()), imp);
    EXPECT_EQ(imp.substr(imp.size() - 2), "\r\n") << imp.size();
}

// The command a failure line names is one the checker takes, also for a minute the clock
// shows twice, and its preview writes what the lost entries would have written: for each
// of the two 02:30 of the night summer time ends in Berlin.
TEST_F(FailureReporting, TheCommandOfTheLostEntriesShowsWhatTheyWouldHaveWritten) {
    // 25 October 2026, 01:00 UTC: the clock goes back from 03:00 CEST to 02:00 CET.
    const char* times[] = {"2026-10-25 00:30:00", "2026-10-25 01:30:00"};
    for (const char* time : times) {
        SCOPED_TRACE(time);
        writeBytes(scratch.file("nordfalk.cfg"), "BAKE#02:30#Es ist %T\r\n");
        ::mkdir(scratch.file("nordfalk.imp").c_str(), 0755); // the run cannot write it
        RunOptions options;
        options.time = time;
        options.timeZone = "Europe/Berlin";
        RunResult failed = runProgram(NORDFALK_BINARY, scratch.path, options);
        EXPECT_EQ(failed.status, 75);
        const std::string named = "what they would have written: nordfalk-check --at '";
        std::size_t at = failed.errors.find(named);
        ASSERT_NE(at, std::string::npos) << failed.errors;
        std::size_t from = at + named.size();
        std::size_t to = failed.errors.find('\'', from);
        ASSERT_NE(to, std::string::npos) << failed.errors;
        const std::string minute = failed.errors.substr(from, to - from);
        EXPECT_NE(minute.find(" UTC+0"), std::string::npos) << minute;
        ::rmdir(scratch.file("nordfalk.imp").c_str());

        options.arguments = "--at '" + minute + "'";
        RunResult preview = runProgram(NORDFALK_CHECK_BINARY, scratch.path, options);
        EXPECT_EQ(preview.status, 0) << preview.errors;
        EXPECT_NE(preview.console.find("beacon Es ist 02:30\r\n"), std::string::npos)
            << preview.console;
        EXPECT_FALSE(exists(scratch.file("nordfalk.imp"))); // a preview leaves the directory
    }
}

} // namespace
} // namespace nordfalk::testing
