// The schedule checker, run as a user runs it: built binary, scratch directory, exact output.
#include "support/run_binary.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace nordfalk::testing {
namespace {

using Files = std::vector<std::string>;

class CheckTool : public ::testing::Test {
  protected:
    RunResult check(const std::string& arguments, const std::string& time = "1999-01-07 14:05:30") {
        RunOptions options;
        options.time = time;
        options.arguments = arguments;
        return runProgram(NORDFALK_CHECK_BINARY, scratch.path, options);
    }

    ScratchDirectory scratch;
};

TEST_F(CheckTool, LintFindsEveryKindOfProblemAtItsLine) {
    const std::string lines[] = {
        "# a comment",
        "BAKE#XX:XX#fine %T",
        "BAKE#12:00",
        "BAKE #XX:00#Hallo",
        " bake#XX:00#Hallo",
        "BAKEN#XX:00#x",
        "BAK#XX:00#x",
        "SNED#XX:00#x",
        "BAKE#25:00#x",
        "BAKE#X5:00#x",
        "BAKE#12:5#Hallo",
        "BAKE#12:00 Hallo",
        "BAKE#12:00##",
        "WALL#XX:XX#%H and 100%",
        std::string("BA\0KE#XX:XX#nul", 15),
        "SEND#XX:XX#ALL#7",
        "EXEC#xx:30#ok %% %t",
        "ab\x1A"
        "cd",
        "after",
    };
    std::string schedule;
    for (const std::string& line : lines) {
        schedule += line + "\r\n";
    }
    writeBytes(scratch.file("nordfalk.cfg"), schedule);
    RunResult result = check("");
    EXPECT_EQ(result.status, 1);
    const std::string meant = " must stand alone at the start of the line, directly before '#'): "
                              "the line is ignored\n";
    EXPECT_EQ(
        result.console,
        "nordfalk.cfg:3:6: error: entry too short to hold a time slot HH:MM#: a run stops "
        "here with error 5 and no later entry fires\n"
        "nordfalk.cfg:4:1: warning: 'BAKE ' is no keyword ('BAKE'" +
            meant + "nordfalk.cfg:5:1: warning: ' BAKE' is no keyword ('BAKE'" + meant +
            "nordfalk.cfg:6:1: warning: 'BAKEN' is no keyword ('BAKE'" + meant +
            "nordfalk.cfg:7:1: warning: 'BAK' is no keyword ('BAKE'" + meant +
            "nordfalk.cfg:8:1: warning: 'SNED' is no keyword ('SEND'" + meant +
            "nordfalk.cfg:9:6: warning: time slot '25:00#' never matches: hour '25' is past 23\n"
            "nordfalk.cfg:10:6: warning: time slot 'X5:00#' never matches: hour 'X5' is neither "
            "two digits nor XX\n"
            "nordfalk.cfg:11:6: warning: time slot '12:5#H' never matches: its sixth character "
            "must be '#'\n"
            "nordfalk.cfg:12:6: warning: time slot '12:00 ' never matches: its sixth character "
            "must be '#'\n"
            "nordfalk.cfg:13:12: warning: the entry has no text: it never fires\n"
            "nordfalk.cfg:14:12: warning: '%H' names no placeholder: it gives 'H'\n"
            "nordfalk.cfg:14:22: warning: '%' at the end of the text is dropped\n"
            "nordfalk.cfg:15:3: note: 1 NUL byte is dropped from the line\n"
            "nordfalk.cfg:16:12: note: the SEND text has 2 fields of recipient#lifetime#title: "
            "the missing ones stay empty\n"
            "nordfalk.cfg:18:3: warning: Ctrl-Z ends the schedule here: the 11 bytes after it "
            "are never read\n"
            "1 error, 13 warnings, 2 notes\n");
    EXPECT_EQ(listDirectory(scratch.path), Files{"nordfalk.cfg"});
}

TEST_F(CheckTool, LintOfCleanAndLongSchedules) {
    writeBytes(scratch.file("clean.cfg"),
               "# Baken\r\nBAKE#XX:XX#Es ist %T am %d\r\nSEND#06:30#ALL#7#T#x\r\n\x1A");
    RunResult clean = check("clean.cfg");
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.console, "no problems found\n");

    RunResult example = check(std::string("'") + NORDFALK_EXAMPLE_SCHEDULE + "'");
    EXPECT_EQ(example.status, 0);
    EXPECT_EQ(example.console, "no problems found\n") << "the shipped example schedule";

    writeBytes(scratch.file("warned.cfg"), "BAKE#24:00#nie\n");
    EXPECT_EQ(check("warned.cfg").status, 0);
    RunResult strict = check("--strict warned.cfg");
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.console, "warned.cfg:1:6: warning: time slot '24:00#' never matches: hour "
                              "'24' is past 23\n1 warning\n");

    writeBytes(scratch.file("long.cfg"),
               "BAKE#XX:XX#a\r\n#" + std::string(32767, 'c') + "\r\nBAKE#12:00\r\n");
    RunResult tooLong = check("long.cfg");
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_EQ(tooLong.console, "long.cfg:2:32768: error: line longer than 32767 characters: a run "
                               "stops here with error 5 and no later entry fires; the lines after "
                               "it are not checked\n1 error\n");
}

TEST_F(CheckTool, UsageErrorsAndUnreadableFiles) {
    ASSERT_EQ(::mkdir(scratch.file("dir").c_str(), 0755), 0);
    struct Case {
        std::string arguments;
        std::string errors;
    };
    const std::string tryHelp = "\nTry 'nordfalk-check --help' for more information.\n";
    const Case cases[] = {
        {"--frobnicate", "nordfalk-check: unknown option '--frobnicate'" + tryHelp},
        {"a.cfg b.cfg", "nordfalk-check: only one FILE can be checked at a time" + tryHelp},
        {"--at", "nordfalk-check: option '--at' needs a time" + tryHelp},
        {"--at '1999-02-29 12:00'",
         "nordfalk-check: '1999-02-29 12:00' is no time: use 'YYYY-MM-DD HH:MM[:SS]' or "
         "'DD.MM.YYYY HH:MM[:SS]'" +
             tryHelp},
        {"", "nordfalk-check: nordfalk.cfg: no such file, or no file handle free\n"},
        {"dir", "nordfalk-check: dir: cannot be read (a directory, access refused, or a read "
                "error)\n"},
        {"--explain missing.cfg", "nordfalk-check: missing.cfg: no such file, or no file handle "
                                  "free\n"},
        {"--at '1999-01-07 14:05' dir", "nordfalk-check: dir: cannot be read (a directory, "
                                        "access refused, or a read error)\n"},
    };
    for (const Case& c : cases) {
        RunResult result = check(c.arguments);
        EXPECT_EQ(result.status, 2) << c.arguments;
        EXPECT_EQ(result.errors, c.errors) << c.arguments;
        EXPECT_EQ(result.console, "") << c.arguments;
    }
    RunResult help = check("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.console.rfind("Usage: nordfalk-check [OPTIONS] [FILE]\n", 0), 0u);
    RunResult version = check("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.console, "nordfalk-check 1.0i\n");
}

TEST_F(CheckTool, ExplainEverySlotForm) {
    writeBytes(scratch.file("nordfalk.cfg"),
               "BAKE#XX:XX#immer\r\nwall#xx:10#zehn nach\r\nEXEC#15:XX#um drei\r\n"
               "BAKE#14:00#gestern\r\nBAKE#14:05#jetzt\r\n# Kommentar\r\nBAKE#25:00#nie\r\n"
               "BAKE#14:06##\r\nSEND#XX:XX#A#1#T\r\nBAKE#14:0\r\n");
    const std::string expected =
        "line 1: BAKE every minute; next 1999-01-07 14:05 (now); text \"immer\"\n"
        "line 2: WALL at minute 10 of every hour; next 1999-01-07 14:10 (in 4min); text \"zehn "
        "nach\"\n"
        "line 3: EXEC every minute from 15:00 to 15:59; next 1999-01-07 15:00 (in 54min); text "
        "\"um drei\"\n"
        "line 4: BAKE daily at 14:00; next 1999-01-08 14:00 (in 23h 54min); text \"gestern\"\n"
        "line 5: BAKE daily at 14:05; next 1999-01-07 14:05 (now); text \"jetzt\"\n"
        "line 7: BAKE never (hour '25' is past 23); text \"nie\"\n"
        "line 8: BAKE never (the text is empty); text \"\"\n"
        "line 9: SEND every minute; next 1999-01-07 14:05 (now); text \"A#1#T\"\n"
        "line 10: BAKE too short for a time slot: a run stops here with error 5\n";
    RunResult fromNow = check("--explain");
    EXPECT_EQ(fromNow.status, 0);
    EXPECT_EQ(fromNow.console, expected);
    RunResult fromAt = check("--explain --at '07.01.1999 14:05:30'", "2026-12-22 09:00:00");
    EXPECT_EQ(fromAt.console, expected);
    RunResult nearMinute = check("--explain --at '1999-01-07 14:09:50'");
    EXPECT_NE(nearMinute.console.find("next 1999-01-07 14:10 (in 10s)"), std::string::npos);
}

// The preview must be what the program itself does at that time, byte for byte.
TEST_F(CheckTool, PreviewIsExactlyWhatARunDoes) {
    const std::string schedules[] = {
        "BAKE#XX:XX#Es ist %T Uhr am %N, %E\r\nWALL#14:XX#Kaffee \x84\r\nEXEC#xx:05#purge %d\r\n"
        "BAKE#03:00#nachts\r\n",
        "SEND#XX:XX#ALL#7#Wetter am %D#Zeile 1#Zeile 2\r\n# x\r\nBAKE#14:05#dazwischen\r\n"
        "SEND#14:XX#SYSOP#1#Bericht\r\nSEND#XX:05#Hallo\r\nbake#XX:XX#danach\r\n",
        "BAKE#XX:XX#eins\r\nSEND#XX:XX#A#1#T#x\r\nBAKE#14:05\r\nBAKE#XX:XX#nie erreicht\r\n",
        "",
    };
    for (const std::string& schedule : schedules) {
        ScratchDirectory real;
        writeBytes(real.file("nordfalk.cfg"), schedule);
        writeBytes(scratch.file("plan.cfg"), schedule);
        RunOptions options;
        options.time = "1999-01-07 14:05:00.00";
        RunResult run = runProgram(NORDFALK_BINARY, real.path, options);
        std::string shown = run.console;
        for (const std::string& name : listDirectory(real.path)) {
            if (name != "nordfalk.cfg") {
                shown += "==> " + name + " <==\n" + readBytes(real.file(name));
            }
        }
        RunResult preview = check("--at '1999-01-07 14:05' plan.cfg", "2026-12-22 09:00:00");
        EXPECT_EQ(preview.status, run.status) << schedule;
        EXPECT_EQ(preview.console, shown) << schedule;
        EXPECT_EQ(listDirectory(scratch.path), Files{"plan.cfg"}) << "wrote into the directory";
    }
}

} // namespace
} // namespace nordfalk::testing
