// The schedule checker, run as a user runs it: built binary, scratch directory, exact output.
#include "check/explain.hpp"
#include "schedule/time_slot.hpp"
#include "support/day_view_lines.hpp"
#include "support/run_binary.hpp"
#include "support/scratch_directory.hpp"
#include "support/tables.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk::testing {
namespace {

using Files = std::vector<std::string>;

// Central European time as a rule of its own, so that no zone database is needed.
const std::string berlin = "CET-1CEST,M3.5.0,M10.5.0/3";

// Fixture of the checker's tests. GoogleTest builds a new one for each test, so a test starts with
// its own scratch directory, and the files it writes there are the ones the checker finds by bare
// name.
class CheckTool : public ::testing::Test {
  protected:
    // The checker in the C locale, unless `options.limits` sets another.
    RunResult check(const std::string& arguments, const std::string& time = "1999-01-07 14:05:30",
                    RunOptions options = {}) {
        options.time = time;
        options.arguments = arguments;
        // The C locale goes in front of the caller's shell lines, so that an export of LC_ALL
        // among them comes later and wins. Put behind them, it would undo the locale checkIn asks
        // for.
        options.limits = "export LC_ALL=C\n" + options.limits;
        return runProgram(NORDFALK_CHECK_BINARY, scratch.path, options);
    }

    // Runs the checker in another locale by handing check an export that follows its own, at the
    // same fixed time of 7 January 1999, 14:05:30, that check takes by default.
    RunResult checkIn(const std::string& locale, const std::string& arguments) {
        RunOptions options;
        options.limits = "export LC_ALL=" + locale;
        return check(arguments, "1999-01-07 14:05:30", options);
    }

    // Working directory of the checker and home of the schedules. Tests list it after a call to
    // see that the checker left nothing of its own behind.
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
        // The line ends count in the message about Ctrl-Z: after it come "cd" and "after", each
        // with two bytes of line end, so 4 + 7 = 11 bytes are left unread.
        schedule += line + "\r\n";
    }
    writeBytes(scratch.file("nordfalk.cfg"), schedule);
    RunResult result = check("");
    // One error is enough for status 1 without --strict; a schedule with warnings alone gives 0.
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
            "must be '#'; hours and minutes take two digits: '12:05#'\n"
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
    // Lint reads the schedule where it lies and must leave no file beside it.
    EXPECT_EQ(listDirectory(scratch.path), Files{"nordfalk.cfg"});
}

TEST_F(CheckTool, LintOfCleanAndLongSchedules) {
    // The Ctrl-Z is the last byte here. With nothing after it nothing is lost, so it draws no
    // warning, unlike the one in the middle of a line in the test before.
    writeBytes(scratch.file("clean.cfg"),
               "# Baken\r\nBAKE#XX:XX#Es ist %T am %d\r\nSEND#06:30#ALL#7#T#x\r\n\x1A");
    RunResult clean = check("clean.cfg");
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.console, "no problems found\n");

    RunResult example = check(std::string("'") + NORDFALK_EXAMPLE_SCHEDULE + "'");
    EXPECT_EQ(example.status, 0);
    EXPECT_EQ(example.console, "no problems found\n") << "the shipped example schedule";

    // Hour 24 is one past the last, 23. The slot can match no minute, but it stops no run either,
    // so it is a warning: status 0 by default and 1 under --strict.
    writeBytes(scratch.file("warned.cfg"), "BAKE#24:00#nie\n");
    EXPECT_EQ(check("warned.cfg").status, 0);
    RunResult strict = check("--strict warned.cfg");
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.console, "warned.cfg:1:6: warning: time slot '24:00#' never matches: hour "
                              "'24' is past 23\n1 warning\n");

    // A line at the limit passes; one character more stops every run.
    writeBytes(scratch.file("long.cfg"), "BAKE#XX:XX#a\r\n#" + std::string(textLimit - 1, 'c') +
                                             "\r\n#" + std::string(textLimit, 'c') +
                                             "\r\nBAKE#12:00\r\n");
    RunResult tooLong = check("long.cfg");
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_EQ(tooLong.console, "long.cfg:3:" + std::to_string(textLimit + 1) +
                                   ": error: line longer than " +
                                   withThousandsSeparators(textLimit) +
                                   " characters: a run stops here with error 5 and no later entry "
                                   "fires; the lines after it are not checked\n1 error\n");
}

// A slot written with one-digit hours or minutes is named in its two-digit form, by lint
// and by --explain; a form that would still name no time is not suggested.
TEST_F(CheckTool, OneDigitSlotsGetTheirTwoDigitForm) {
    struct Case {
        std::string line;
        std::string meant; // empty: no suggestion
    };
    // Padding must lead to a slot that can match. "24:5" and "7:61" would still be out of range as
    // "24:05" and "07:61", "7-30" has no colon, and "7:30 " has no "#" after the minutes, so these
    // four get no suggestion. A lower-case "xx" is suggested as "XX".
    const Case cases[] = {
        {"BAKE#7:30#Hallo", "07:30#"}, {"BAKE#12:5#Hallo", "12:05#"}, {"BAKE#7:5#Hallo", "07:05#"},
        {"BAKE#xx:5#Hallo", "XX:05#"}, {"BAKE#7:30#", "07:30#"},      {"BAKE#24:5#Hallo", ""},
        {"BAKE#7:61#Hallo", ""},       {"BAKE#7-30#Hallo", ""},       {"BAKE#7:30 Hallo", ""},
    };
    // Ends with the opening quote, so finding it means that some suggestion was made, whatever its
    // digits. The negative cases can therefore search for it alone.
    const std::string hint = "; hours and minutes take two digits: '";
    for (const Case& c : cases) {
        writeBytes(scratch.file("nordfalk.cfg"), c.line + "\r\n");
        const std::string lint = check("").console;
        const std::string explain = check("--explain").console;
        if (c.meant.empty()) {
            EXPECT_EQ(lint.find(hint), std::string::npos) << lint;
            EXPECT_EQ(explain.find(hint), std::string::npos) << explain;
            continue;
        }
        // Lint ends its line with the suggestion, so the closing quote must be followed by the
        // line end.
        EXPECT_NE(lint.find(hint + c.meant + "'\n"), std::string::npos) << lint;
        // A slot too short for the run is explained as that, the rest by their slot.
        if (c.line.size() - 5 > timeSlotLength) {
            // The 5 taken off is the length of "BAKE#". "BAKE#7:30#" leaves five characters, fewer
            // than a slot, and is explained as too short without a suggestion; "BAKE#7:30#Hallo"
            // leaves ten and gets one. The reason stands in parentheses here, hence the ")" after
            // the quote.
            EXPECT_NE(explain.find(hint + c.meant + "')"), std::string::npos) << explain;
        }
        // What is suggested is what a run fires.
        writeBytes(scratch.file("nordfalk.cfg"), "BAKE#" + c.meant + "Hallo\r\n");
        // Closes the circle: the suggested slot, put into a schedule, must itself pass lint
        // without a word.
        EXPECT_EQ(check("").console, "no problems found\n") << c.meant;
    }
}

// TZ that names no zone: the C library takes UTC without a word, so the checker says it,
// in every mode, and shows the times a run would then work with: those of UTC.
TEST_F(CheckTool, ATimeZoneTheSystemDoesNotKnowIsWarnedOf) {
    writeBytes(scratch.file("nordfalk.cfg"), "BAKE#XX:XX#jetzt %T\r\n");
    // The three outputs under a zone that really is UTC are the reference. A TZ that names no zone
    // must lead to exactly these, with the warning kept apart on standard error.
    RunOptions utc;
    utc.timeZone = "UTC0";
    const std::string lintUtc = check("", "1999-01-07 14:05:30", utc).console;
    const std::string explainUtc = check("--explain", "1999-01-07 14:05:30", utc).console;
    const std::string previewUtc =
        check("--at '1999-01-07 14:05'", "1999-01-07 14:05:30", utc).console;
    // `known` says whether the TZ value must be accepted in silence; an unknown one must bring the
    // warning in all three modes.
    struct Case {
        std::string timeZone;
        bool known;
    };
    // The forms a sysop writes: zone names and files, with and without ":", and POSIX rules
    // with and without their rules of change, at the edges of each field; and the malformed
    // ones that the C library too reads as UTC.
    const Case cases[] = {
        {"Europe/Berlin", true},
        {":Europe/Berlin", true},
        {"/usr/share/zoneinfo/Europe/Berlin", true},
        {":/usr/share/zoneinfo/Europe/Berlin", true},
        {"", true},
        {":", true},
        {"UTC0", true},
        {"CET-1CEST", true},
        {"CET-1CEST,M3.5.0,M10.5.0/3", true},
        {":CET-1CEST,M3.5.0,M10.5.0/3", true},
        {"EST5EDT,M3.2.0,M11.1.0", true},
        {"EST5EDT,M3.2.0/2:00:00,M11.1.0/2", true},
        {"AAA-1BBB-2,M3.5.0,M10.5.0", true},
        {"AAA-1BBB,J60/2,J365/-2", true},
        {"AAA-1BBB,59,299", true},
        {"AAA-1BBB,M12.5.6/167,M1.1.0", true},
        {"AAA+12:30:15", true},
        {"AAA-24", true},
        {"<+03>-3", true},
        {"<CET>-1", true},
        {"<-0330>3:30", true},
        {"Europe/Berln", false},
        {"Berlin", false},
        {":Europe/Berln", false},
        {"/nonexistent", false},
        {"/etc/passwd", false},
        {"Europe", false},
        {"1CET", false},
        {"ABC", false},
        {"CET-", false},
        {"CE-1", false},
        {"CET+1x", false},
        {"<CET-1", false},
        {"<+3>-3", false},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.timeZone = c.timeZone;
        // The warning repeats the value just as it was set, a leading ":" included, so that it can
        // be found again in the place where it was set.
        const std::string warning = "nordfalk-check: warning: TZ '" + c.timeZone +
                                    "' names no time zone this system knows (no zone file in "
                                    "/usr/share/zoneinfo, no rule such as "
                                    "'CET-1CEST,M3.5.0,M10.5.0/3'): times here are UTC, and so "
                                    "are a run's\n";
        // Lint runs with --strict so that the warning about the zone shows in the status as well.
        // The schedule itself is sound, so a status of 1 can come from the zone alone.
        RunResult lint = check("--strict", "1999-01-07 14:05:30", options);
        RunResult explain = check("--explain", "1999-01-07 14:05:30", options);
        RunResult preview = check("--at '1999-01-07 14:05'", "1999-01-07 14:05:30", options);
        const std::string expected = c.known ? "" : warning;
        EXPECT_EQ(lint.errors, expected) << c.timeZone;
        EXPECT_EQ(explain.errors, expected) << c.timeZone;
        EXPECT_EQ(preview.errors, expected) << c.timeZone;
        if (!c.known) {
            EXPECT_EQ(lint.status, 1) << "--strict counts it as a warning";
            // The total on standard output counts the zone warning, though the warning itself went
            // to standard error.
            EXPECT_EQ(lint.console, "1 warning\n");
            EXPECT_EQ(explain.console, explainUtc);
            EXPECT_EQ(preview.console, previewUtc);
        } else {
            // Lint shows no times, so its output must be the same in any known zone. The
            // explanation shows local times, which shift with the zone, and is not compared here.
            EXPECT_EQ(lint.console, lintUtc) << c.timeZone;
        }
    }
}

TEST_F(CheckTool, UsageErrorsAndUnreadableFiles) {
    // A directory in the place of a schedule: it can be opened by name but gives no bytes, and the
    // cases below expect it to be told apart from a file that does not exist.
    ASSERT_EQ(::mkdir(scratch.file("dir").c_str(), 0755), 0);
    struct Case {
        std::string arguments;
        std::string errors;
    };
    // Ends the errors in how the command was typed. Errors about the schedule file itself do not
    // carry it, since the help would not mend them.
    const std::string tryHelp = "\nTry 'nordfalk-check --help' for more information.\n";
    // A missing schedule is named with the system's reason and the directory it is missing in.
    const std::string missingHere =
        std::string(std::strerror(ENOENT)) + " (in the directory " + scratch.path + ")\n";
    // Taken from the checker's own constant, so the messages and the case one past the limit
    // follow when the limit changes.
    const std::string most = std::to_string(mostFiringsListed);
    // The arguments pass through a shell, hence the quotes around values with blanks. "-" counts
    // as a FILE, so "- missing.cfg" names two. An empty argument list falls back to nordfalk.cfg,
    // which does not exist in this test. 1999 is no leap year, so 29 February is refused as a
    // time.
    const Case cases[] = {
        {"--frobnicate", "nordfalk-check: unknown option '--frobnicate'" + tryHelp},
        {"a.cfg b.cfg", "nordfalk-check: only one FILE can be checked at a time" + tryHelp},
        {"--at", "nordfalk-check: option '--at' needs a time" + tryHelp},
        {"--explain --next", "nordfalk-check: option '--next' needs a count" + tryHelp},
        {"--explain --next 0",
         "nordfalk-check: '0' is no count for --next: use 1 to " + most + tryHelp},
        {"--explain --next=" + std::to_string(mostFiringsListed + 1),
         "nordfalk-check: '" + std::to_string(mostFiringsListed + 1) +
             "' is no count for --next: use 1 to " + most + tryHelp},
        {"--explain --next 2x",
         "nordfalk-check: '2x' is no count for --next: use 1 to " + most + tryHelp},
        {"--next 2", "nordfalk-check: --next goes with --explain" + tryHelp},
        {"--day --at now",
         "nordfalk-check: --day cannot be combined with --explain or --at" + tryHelp},
        {"-x", "nordfalk-check: unknown option '-x'" + tryHelp},
        {"- missing.cfg", "nordfalk-check: only one FILE can be checked at a time" + tryHelp},
        {"'--strict=1'", "nordfalk-check: unknown option '--strict=1'" + tryHelp},
        {"--at '1999-02-29 12:00'",
         "nordfalk-check: '1999-02-29 12:00' is no time: use 'YYYY-MM-DD HH:MM[:SS]' or "
         "'DD.MM.YYYY HH:MM[:SS]', each optionally followed by ' UTC+HH:MM', or 'now'" +
             tryHelp},
        {"", "nordfalk-check: nordfalk.cfg: " + missingHere},
        {"dir", "nordfalk-check: dir: cannot be read (a directory, access refused, or a read "
                "error)\n"},
        {"--explain missing.cfg", "nordfalk-check: missing.cfg: " + missingHere},
        {"--at '1999-01-07 14:05' dir", "nordfalk-check: dir: cannot be read (a directory, "
                                        "access refused, or a read error)\n"},
    };
    for (const Case& c : cases) {
        RunResult result = check(c.arguments);
        // Status 2 is kept for a call that could not do its work; 1 means that the schedule was
        // checked and found wanting. A script can tell the two apart by it.
        EXPECT_EQ(result.status, 2) << c.arguments;
        EXPECT_EQ(result.errors, c.errors) << c.arguments;
        // Nothing may reach standard output, so that a caller who pipes it on does not take an
        // error for an answer.
        EXPECT_EQ(result.console, "") << c.arguments;
    }
    // As nordfalk takes them: -h and -V are --help and --version.
    for (const std::string helpOption : {"--help", "-h", "--strict -h x.cfg"}) {
        // Help is given even beside other options and a file that does not exist, as "--strict -h
        // x.cfg" shows.
        RunResult help = check(helpOption);
        EXPECT_EQ(help.status, 0) << helpOption;
        // Searching backwards from position 0 can match there alone, which makes this a test for
        // the beginning of the text.
        EXPECT_EQ(help.console.rfind("Usage: nordfalk-check [OPTIONS] [FILE]\n", 0), 0u);
        EXPECT_NE(help.console.find("--next N        with --explain, the next N times (1 to " +
                                    std::to_string(mostFiringsListed) + ")\n"),
                  std::string::npos)
            << help.console;
        EXPECT_EQ(help.errors, "") << helpOption;
    }
    for (const std::string versionOption : {"--version", "-V"}) {
        RunResult version = check(versionOption);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.console, "nordfalk-check 1.0i\n");
    }
}

// Whatever the mode, an answer that cannot be written is a failure with its reason, not a
// silent success; the same modes with room to write succeed.
TEST_F(CheckTool, EveryModeFailsWhenItsOutputCannotBeWritten) {
    // The slot 25:00 is there for its warning: it gives --strict a status of 1 with room to write,
    // so the test also sees a status other than 0 replaced by 2 when the output fails.
    writeBytes(scratch.file("nordfalk.cfg"), "BAKE#XX:XX#jetzt %T\r\nBAKE#25:00#nie\r\n");
    struct Case {
        std::string arguments;
        // With the output on the full device the status must be 2 instead, in each of these cases.
        int status; // with room to write
    };
    const Case cases[] = {
        {"", 0},
        {"--strict", 1},
        {"--explain", 0},
        {"--explain --next 5", 0},
        {"--explain --at '1999-01-07 14:05'", 0},
        {"--day", 0},
        {"--day 1999-03-28", 0},
        {"--at '1999-01-07 14:05'", 0},
        {"--at now", 0},
        {"- < nordfalk.cfg", 0},
        {"--help", 0},
        {"-h", 0},
        {"--version", 0},
        {"-V", 0},
    };
    for (const Case& c : cases) {
        RunOptions full;
        // On Linux each write to /dev/full fails with ENOSPC. As output is buffered, such a
        // failure may come to light only when the buffer is written out at the end, so the short
        // answers of --version and --help matter here as much as the long ones.
        full.consoleTarget = ">/dev/full";
        RunResult failed = check(c.arguments, "1999-01-07 14:05:30", full);
        EXPECT_EQ(failed.status, 2) << c.arguments;
        EXPECT_EQ(failed.errors, std::string("nordfalk-check: cannot write to standard output: ") +
                                     std::strerror(ENOSPC) + "\n")
            << c.arguments;
        RunOptions roomy;
        // The same call with a device that takes everything. Without this second half a mode that
        // failed for another reason could pass as one that noticed the full device.
        roomy.consoleTarget = ">/dev/null";
        RunResult written = check(c.arguments, "1999-01-07 14:05:30", roomy);
        EXPECT_EQ(written.status, c.status) << c.arguments;
        EXPECT_EQ(written.errors, "") << c.arguments;
    }
}

// "-" is standard input, in every mode, whatever it is (a file, a pipe): the answers are
// those for the same schedule in a file, under the name "(standard input)", and the
// conversion lint names is a filter, as the schedule came.
TEST_F(CheckTool, StandardInputIsTheScheduleNamedDash) {
    // The text holds UTF-8, so lint names a conversion command, and the Ctrl-Z with two bytes
    // after it gives a second message with a file name in it. The literal is split because "cd"
    // would be read as part of the hexadecimal escape.
    const std::string schedule = "BAKE#XX:XX#Gr\xc3\xbc\xc3\x9f %T\r\nBAKE#25:00#nie\r\nab\x1a"
                                 "cd";
    writeBytes(scratch.file("plan.cfg"), schedule);
    struct Case {
        std::string mode;
        // True for lint alone among these modes: its lines begin with the file name, so the
        // expected text has to be rewritten before it is compared.
        bool named; // the output names the file
    };
    const Case cases[] = {
        {"", true},
        {"--explain --next 2", false},
        {"--day 1999-01-07", false},
        {"--at '1999-01-07 14:05'", false},
    };
    for (const Case& c : cases) {
        RunResult fromFile = check(c.mode + " plan.cfg");
        // The expected output is not spelt out but derived from that for the same schedule in a
        // file, so the two ways of reading cannot drift apart unnoticed.
        std::string expected = fromFile.console;
        if (c.named) {
            // The command for a file converts into a second file and moves it over the first.
            // Standard input has no file to replace, so only the iconv filter may remain.
            const std::string recipe = "iconv -f UTF-8 -t CP437//TRANSLIT plan.cfg > "
                                       "plan.cfg.new && mv plan.cfg.new plan.cfg";
            const std::size_t at = expected.find(recipe);
            ASSERT_NE(at, std::string::npos) << expected;
            // The whole command is replaced before the single names are. The other way round, the
            // loop below would have changed the names inside the command and it would no longer be
            // found.
            expected.replace(at, recipe.size(), "iconv -f UTF-8 -t CP437//TRANSLIT");
            for (std::size_t name = 0;
                 (name = expected.find("plan.cfg", name)) != std::string::npos;) {
                // The 8 is the length of "plan.cfg". The search goes on from the same place, which
                // ends because the new text does not contain the old name.
                expected.replace(name, 8, "(standard input)");
            }
        }
        // A redirected file, a pipe made by process substitution, and "-" after the "--" that ends
        // the options. A pipe cannot be read twice or asked for its size, so the checker must
        // manage with a single pass over it.
        for (const std::string input : {"- < plan.cfg", "- < <(cat plan.cfg)", "-- - < plan.cfg"}) {
            RunResult fromInput = check(c.mode + " " + input);
            EXPECT_EQ(fromInput.status, fromFile.status) << c.mode << input;
            EXPECT_EQ(fromInput.console, expected) << c.mode << input;
            EXPECT_EQ(fromInput.errors, fromFile.errors) << c.mode << input;
        }
    }
    EXPECT_NE(check("- < plan.cfg")
                  .console.find("(standard input):3:3: warning: Ctrl-Z ends the "
                                "schedule here: the 2 bytes after it are never "
                                "read\n"),
              std::string::npos);
    EXPECT_EQ(listDirectory(scratch.path), Files{"plan.cfg"});
    // Opening a directory for reading succeeds in the shell; the read fails with EISDIR, and that
    // reason must reach the user.
    RunResult unreadable = check("- < .");
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_EQ(unreadable.errors, std::string("nordfalk-check: cannot read standard input: ") +
                                     std::strerror(EISDIR) + "\n");
}

// --next N lists the next N minutes a run fires each entry, however the clock changes on
// the way; the distances are counted from the reference.
TEST_F(CheckTool, NextListsTheNextFirings) {
    // A fixed time, a minute of every hour, a time inside the repeated hour, and a slot that
    // matches no minute and so must list nothing.
    writeBytes(scratch.file("nordfalk.cfg"),
               "BAKE#14:00#a\r\nBAKE#XX:10#b\r\nBAKE#02:30#c\r\nBAKE#25:00#nie\r\n");
    RunOptions inBerlin;
    inBerlin.timeZone = berlin;
    // The reference is the one given by --at; the clock, set to January, must not count. Berlin
    // goes from 03:00 back to 02:00 on 25 October 2026. From 14:05 on the 24th to 14:00 on the
    // 25th the clock shows 23h 55min, but 24h 55min pass. For the same reason 02:30 comes twice
    // that night, an hour apart, and both are firings. Times on that day carry their offset, those
    // on the other days do not.
    RunResult result =
        check("--explain --next 3 --at '2026-10-24 14:05'", "2026-01-01 00:00:00", inBerlin);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.console,
              "line 1: BAKE daily at 14:00; next 2026-10-25 14:00 UTC+01:00 (in 24h 55min), "
              "2026-10-26 14:00 (in 48h 55min), 2026-10-27 14:00 (in 72h 55min); text \"a\"\n"
              "line 2: BAKE at minute 10 of every hour; next 2026-10-24 14:10 (in 5min), "
              "2026-10-24 15:10 (in 1h 5min), 2026-10-24 16:10 (in 2h 5min); text \"b\"\n"
              "line 3: BAKE daily at 02:30; next 2026-10-25 02:30 UTC+02:00 (in 12h 25min), "
              "2026-10-25 02:30 UTC+01:00 (in 13h 25min), 2026-10-26 02:30 (in 37h 25min); text "
              "\"c\"\n"
              "line 4: BAKE never (hour '25' is past 23); text \"nie\"\n");
    // The most that is listed, for an entry of every minute: one a minute from now on.
    writeBytes(scratch.file("every.cfg"), "BAKE#XX:XX#x\r\n");
    // The "=" form of the option, with the highest count it takes; the usage test refuses one
    // more.
    RunResult most = check("--explain --next=" + std::to_string(mostFiringsListed) + " every.cfg");
    EXPECT_EQ(most.status, 0);
    const std::string line = most.console;
    std::size_t times = 0;
    // Each listed time is followed by its distance in parentheses, and nothing else in this line
    // has " (", so counting that pair of characters counts the times.
    for (std::size_t at = 0; (at = line.find(" (", at)) != std::string::npos; ++at) {
        ++times;
    }
    EXPECT_EQ(times, mostFiringsListed) << line;
    // The clock stands at 14:05:30. The current minute counts as "now" although half of it is
    // over, 14:06 is 30 seconds off, and 14:07 is 90 seconds off and shown as "1min", with the
    // seconds dropped.
    EXPECT_NE(line.find("next 1999-01-07 14:05 (now), 1999-01-07 14:06 (in 30s), 1999-01-07 "
                        "14:07 (in 1min), "),
              std::string::npos)
        << line;
}

// --at takes exactly its forms; every other field, separator or count of digits is refused,
// and each field's last value is taken.
TEST_F(CheckTool, AtTakesItsFormsAndNoOther) {
    writeBytes(scratch.file("nordfalk.cfg"), "BAKE#XX:XX#x\r\n");
    // Both orders of the date, with and without seconds, at the ends of their ranges, and the leap
    // day of 2000. The two with UTC+00:00 need a zone at that offset on that day, since an offset
    // at which the clock does not show the time is refused.
    const std::string taken[] = {
        "1999-01-07 14:05",
        "07.01.1999 14:05",
        "1999-12-31 23:59:59",
        "31.12.1999 23:59",
        "2000-02-29 00:00",
        "1999-01-07 14:05 UTC+00:00",
        "07.01.1999 14:05:30 UTC+00:00",
    };
    for (const std::string& at : taken) {
        RunResult result = check("--at '" + at + "'");
        EXPECT_EQ(result.status, 0) << at;
        EXPECT_EQ(result.errors, "") << at;
    }
    // Each breaks a single rule: a wrong separator, a digit too few, a value one past its range, a
    // day the month does not have, or a blank too many or too few. A lenient parser such as sscanf
    // would let several of them through, for example the trailing blank or the one-digit month.
    const std::string refused[] = {
        "1999/01/07 14:05",
        "1999-01-07T14:05",
        "1999-01-07 14.05",
        "1999-01-07 14:05:3",
        "1999-01-07 14:05:",
        "1999-01-07  14:05",
        "1999-01-07 14:05 ",
        "1999-1-07 14:05",
        "99-01-07 14:05",
        "07-01-1999 14:05",
        "07.01.99 14:05",
        "7.01.1999 14:05",
        "1999-01-07 4:05",
        "1999-01-07 24:00",
        "1999-01-07 14:60",
        "1999-01-07 14:05:60",
        "1999-13-01 00:00",
        "1999-00-10 00:00",
        "1999-01-00 00:00",
        "1999-01-32 00:00",
        "1999-02-29 00:00",
        "1999-04-31 00:00",
        "1999-01-07",
        "1999-01-07 14:05 UTC+1:00",
        "1999-01-07 14:05 UTC+01:60",
        "1999-01-07 14:05 UTC01:00",
        "1999-01-07 14:05 utc+01:00",
        "1999-01-07 14:05 UTC+0100",
        "1999-01-07 14:05 +01:00",
        "1999-01-07 14:05UTC+00:00",
        "1999-01-07 14:05 UTC+00:00 ",
        "1999-01-07 14:05 UTC",
    };
    for (const std::string& at : refused) {
        // The single quotes keep date and time together as one argument, and keep the leading,
        // doubled or trailing blanks from being eaten by the shell.
        RunResult result = check("--at '" + at + "'");
        EXPECT_EQ(result.status, 2) << at;
        // The message must repeat the refused text unchanged between quotes; only its beginning is
        // compared, as the list of forms is pinned by the usage test.
        EXPECT_EQ(result.errors.rfind("nordfalk-check: '" + at + "' is no time: use ", 0), 0u)
            << at << "\n"
            << result.errors;
        EXPECT_EQ(result.console, "") << at;
    }
}

TEST_F(CheckTool, ExplainEverySlotForm) {
    writeBytes(scratch.file("nordfalk.cfg"),
               "BAKE#XX:XX#immer\r\nwall#xx:10#zehn nach\r\nEXEC#15:XX#um drei\r\n"
               "BAKE#14:00#gestern\r\nBAKE#14:05#jetzt\r\n# Kommentar\r\nBAKE#25:00#nie\r\n"
               "BAKE#14:06##\r\nSEND#XX:XX#A#1#T\r\nBAKE#14:0\r\nBAKE#XX:XX#danach\r\n");
    // Distances run from 14:05:30 and drop the seconds once they reach a minute: 14:10 is 4min 30s
    // away and shown as 4min, 15:00 is 54min 30s away and shown as 54min. 14:00 has passed, so its
    // next time is the following day. Keywords appear upper-cased, however the schedule writes
    // them.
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
        "line 10: BAKE too short for a time slot: a run stops here with error 5, and no later "
        "entry is ever reached\n"
        "line 11: BAKE never reached: every run stops at line 10\n";
    RunResult fromNow = check("--explain");
    EXPECT_EQ(fromNow.status, 0);
    EXPECT_EQ(fromNow.console, expected);
    // The same moment given by --at, with the clock set to another year, must give the same
    // answer: nothing in it may depend on the clock once --at is there.
    RunResult fromAt = check("--explain --at '07.01.1999 14:05:30'", "2026-12-22 09:00:00");
    EXPECT_EQ(fromAt.console, expected);
    // Below a minute the distance is given in seconds, here from 14:09:50 to 14:10.
    RunResult nearMinute = check("--explain --at '1999-01-07 14:09:50'");
    EXPECT_NE(nearMinute.console.find("next 1999-01-07 14:10 (in 10s)"), std::string::npos);
}

// "Now" is the second a run started now works with: the clock rounded to the nearest second.
TEST_F(CheckTool, ExplainCountsFromTheSecondARunWouldSee) {
    // Two entries a minute apart, so that rounding across the end of the minute changes which of
    // them is "now".
    writeBytes(scratch.file("nordfalk.cfg"), "BAKE#14:05#a\r\nBAKE#14:06#b\r\n");
    const std::string at1405 = "line 1: BAKE daily at 14:05; next 1999-01-07 14:05 (now); "
                               "text \"a\"\n";
    struct Case {
        std::string time;
        std::string expected;
    };
    // 59.49 rounds down to 14:05:59, so 14:05 still fires and 14:06 is a second away. 59.60 rounds
    // up to 14:06:00, so 14:05 is already over and comes again in 23h 59min.
    const Case cases[] = {
        {"1999-01-07 14:05:59.49", at1405 + "line 2: BAKE daily at 14:06; next 1999-01-07 14:06 "
                                            "(in 1s); text \"b\"\n"},
        {"1999-01-07 14:05:59.60", "line 1: BAKE daily at 14:05; next 1999-01-08 14:05 (in 23h "
                                   "59min); text \"a\"\n"
                                   "line 2: BAKE daily at 14:06; next 1999-01-07 14:06 (now); "
                                   "text \"b\"\n"},
    };
    for (const Case& c : cases) {
        RunResult result = check("--explain", c.time);
        EXPECT_EQ(result.console, c.expected) << c.time;
        // The program itself then runs at the same fraction of a second, in a directory of its
        // own, so that its import file does not mix with the checker's files.
        ScratchDirectory real;
        writeBytes(real.file("nordfalk.cfg"), "BAKE#14:05#a\r\nBAKE#14:06#b\r\n");
        RunOptions options;
        options.time = c.time;
        runProgram(NORDFALK_BINARY, real.path, options);
        // Which entry must fire is read from the expected explanation: the one it marks as "now".
        // The explanation and the run are thus held against each other, not each against a
        // constant of its own.
        const std::string fired = c.expected.find("(now); text \"a\"") != std::string::npos
                                      ? "beacon a\r\n"
                                      : "beacon b\r\n";
        // The whole file is compared, so the other entry must not have fired as well.
        EXPECT_EQ(readBytes(real.file("nordfalk.imp")), fired) << "the run at " << c.time;
    }
}

// The preview must be what the program itself does at that time, byte for byte.
TEST_F(CheckTool, PreviewIsExactlyWhatARunDoes) {
    // In turn: command lines with placeholders and a raw code page byte, messages mixed with
    // command lines and a SEND with too few fields, a slot too short that stops the run after two
    // entries have fired, and an empty schedule.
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
        // Set to the full minute because --at below names no seconds and so means second 0.
        options.time = "1999-01-07 14:05:00.00";
        options.limits = "export LC_ALL=C";
        RunResult run = runProgram(NORDFALK_BINARY, real.path, options);
        // Builds what the preview should print: the run's own console output, then each file the
        // run left, under a heading with its name. The schedule is skipped, as it was there before
        // the run. The files come in the order listDirectory gives them.
        std::string shown = run.console;
        for (const std::string& name : listDirectory(real.path)) {
            if (name != "nordfalk.cfg") {
                shown += "==> " + name + " <==\n" + readBytes(real.file(name));
            }
        }
        // The clock is set to another year, so the preview can agree with the run only if --at
        // reaches everything in it, dates and placeholder values included.
        RunResult preview = check("--at '1999-01-07 14:05' plan.cfg", "2026-12-22 09:00:00");
        // The checker hands on the status of the run. The third schedule makes that matter: its
        // run stops with error 5, and so must the preview.
        EXPECT_EQ(preview.status, run.status) << schedule;
        EXPECT_EQ(preview.console, shown) << schedule;
        EXPECT_EQ(preview.errors, run.errors) << schedule; // a failed run's line, passed on
        // The run behind the preview writes its files elsewhere; the directory of the schedule
        // must hold nothing but the schedule afterwards.
        EXPECT_EQ(listDirectory(scratch.path), Files{"plan.cfg"}) << "wrote into the directory";
    }
}

// "--at now" previews the run that would start at this moment, rounding and all.
TEST_F(CheckTool, PreviewNowIsTheRunOfThisMoment) {
    // At 14:05:20 the first entry fires; at 14:05:59.60 the run works with 14:06:00 and the second
    // one does. Since each text holds %T, a preview that rounded differently would show in the
    // line written as well as in the choice of entry.
    const std::string schedule = "BAKE#XX:05#jetzt %T\r\nBAKE#XX:06#gleich %T\r\n";
    writeBytes(scratch.file("nordfalk.cfg"), schedule);
    for (const std::string time : {"1999-01-07 14:05:20.00", "1999-01-07 14:05:59.60"}) {
        ScratchDirectory real;
        writeBytes(real.file("nordfalk.cfg"), schedule);
        RunOptions options;
        options.time = time;
        RunResult run = runProgram(NORDFALK_BINARY, real.path, options);
        RunResult preview = check("--at now", time);
        EXPECT_EQ(preview.status, 0) << time;
        // Compares against a single heading, as entries of this kind put their lines into the
        // import file and make no piece files.
        EXPECT_EQ(preview.console,
                  run.console + "==> nordfalk.imp <==\n" + readBytes(real.file("nordfalk.imp")))
            << time;
        EXPECT_EQ(listDirectory(scratch.path), Files{"nordfalk.cfg"}) << "wrote into the directory";
    }
}

// An entry whose text passes a limit on every day, at every time and with any free memory
// stops every run in which it fires. Each case is checked against a run on 1 May 2000, a
// Monday, the day on which every placeholder value is as short as it gets: a text the
// checker lets pass must fit there, one it rejects must stop even that run.
TEST_F(CheckTool, LintRejectsTextsThatAlwaysExpandPastTheLimit) {
    // Column 12 is where the text begins, after the eleven characters of "BAKE#XX:XX#".
    const std::string expandsPast = "nordfalk.cfg:1:12: error: text always expands past " +
                                    withThousandsSeparators(expandedTextLimit) +
                                    " characters: whenever the entry fires, a run stops here with "
                                    "error 5 and no later entry fires\n1 error\n";
    // A message has a second limit. Its text may be short enough as a whole while one field, put
    // into its export line, makes that line longer than textLimit, so the error names the field.
    const std::string exportPast = "nordfalk.cfg:1:12: error: SEND field 4 always gives an export "
                                   "line of " +
                                   withThousandsSeparators(textLimit + 1) +
                                   " characters or more, past " +
                                   withThousandsSeparators(textLimit) +
                                   ": whenever the entry fires, a run stops here with error 5 and "
                                   "no later entry fires\n1 error\n";
    const std::string clean = "no problems found\n";
    struct Case {
        std::string line;
        std::string lint;
        // Whether to run the program as well. A run sets the free memory from the machine it is
        // on, so a text made of %M alone may or may not fit there.
        bool checkRun; // false where the real free memory decides
    };
    const std::size_t limit = expandedTextLimit;
    const auto shortest = Values::shortest;
    // %M alone, as often as a line holds: empty with no memory free.
    std::string onlyMemory = "BAKE#XX:XX#";
    // Appends two characters at a time while they still fit, so the line ends at the limit or one
    // character below it and cannot be refused for its own length.
    while (onlyMemory.size() + 2 <= textLimit) {
        onlyMemory += "%M";
    }
    // The cases come in pairs, one exactly at a limit and one a character past it, so that an
    // error of one in either direction is caught. They go from plain characters over single
    // placeholders to several mixed ones. The text of %M alone passes lint because each value may
    // be empty, which means the text does not expand too far on every run.
    const Case cases[] = {
        {"BAKE#XX:XX#" + std::string(limit, 'x'), clean, true},
        {"BAKE#XX:XX#" + std::string(limit + 1, 'x'), expandsPast, true},
        {"BAKE#XX:XX#" + textExpandingTo(limit, "n", shortest), clean, true}, // Montag
        {"BAKE#XX:XX#" + textExpandingTo(limit + 1, "N", shortest), expandsPast, true},
        {"WALL#XX:XX#" + textExpandingTo(limit, "E", shortest), clean, true}, // 01. Mai 2000
        {"WALL#XX:XX#" + textExpandingTo(limit + 1, "E", shortest), expandsPast, true},
        {"EXEC#XX:XX#" + textExpandingTo(limit, "TDR", shortest), clean, true},
        {"EXEC#XX:XX#" + textExpandingTo(limit + 1, "TDR", shortest), expandsPast, true},
        {onlyMemory, clean, false},
        {"SEND#XX:XX#" + sendTextWithExportLine(textLimit, "1"), clean, true},
        {"SEND#XX:XX#" + sendTextWithExportLine(textLimit + 1, "1"), exportPast, true},
    };
    for (const Case& c : cases) {
        // The second entry gives a run something to reach after the long one; lint must still
        // report the first alone.
        const std::string schedule = c.line + "\r\nBAKE#XX:XX#danach\r\n";
        writeBytes(scratch.file("nordfalk.cfg"), schedule);
        RunResult lint = check("");
        EXPECT_EQ(lint.console, c.lint) << c.line.substr(0, 40);
        EXPECT_EQ(lint.status, c.lint == clean ? 0 : 1) << c.line.substr(0, 40);
        if (!c.checkRun) {
            continue;
        }
        ScratchDirectory real;
        writeBytes(real.file("nordfalk.cfg"), schedule);
        RunOptions options;
        options.time = "2000-05-01 00:00:00";
        RunResult run = runProgram(NORDFALK_BINARY, real.path, options);
        // Holds lint against the program: a schedule found clean must run through on this day, and
        // a rejected one must end with error 5.
        EXPECT_EQ(run.status, c.lint == clean ? 0 : 5) << c.line.substr(0, 40);
    }
}

// A line that stops every run leaves every later entry unreached; an entry that stops the
// runs it fires in leaves the entries after it unreached in those minutes only.
TEST_F(CheckTool, ExplainFollowsWhereRunsStop) {
    // Even with the shortest weekday name in each place this text is one character too long, so
    // its entry stops the run on whatever day it fires.
    const std::string tooLong = textExpandingTo(expandedTextLimit + 1, "N", Values::shortest);
    // Stops a run by its export line, not by its expansion, so that both ways of being too long
    // are followed.
    const std::string send = sendTextWithExportLine(textLimit + 1, "5");
    writeBytes(scratch.file("nordfalk.cfg"),
               "BAKE#14:06#" + tooLong + "\r\nWALL#14:06#zugleich\r\nEXEC#XX:06#stuendlich\r\n" +
                   "BAKE#14:XX#jetzt\r\nSEND#XX:XX#" + send + "\r\nBAKE#XX:XX#nie\r\n" +
                   "SEND#XX:XX#kurz\r\nbake\r\nBAKE#XX:XX#auch nie\r\n");
    RunResult result = check("--explain");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console,
              "line 1: BAKE daily at 14:06; next 1999-01-07 14:06 (in 30s): a run stops here with "
              "error 5 whenever the entry fires; text \"" +
                  tooLong +
                  "\"\n"
                  "line 2: WALL never reached when it would fire: a run stops at line 1 first; "
                  "text \"zugleich\"\n"
                  "line 3: EXEC at minute 06 of every hour; next 1999-01-07 15:06 (in 1h 0min); "
                  "text \"stuendlich\"\n"
                  "line 4: BAKE every minute from 14:00 to 14:59; next 1999-01-07 14:05 (now); "
                  "text \"jetzt\"\n"
                  "line 5: SEND every minute; next 1999-01-07 14:05 (now): a run stops here with "
                  "error 5 whenever the entry fires; text \"" +
                  send +
                  "\"\n"
                  "line 6: BAKE never reached: every run stops at line 5 or before\n"
                  "line 7: SEND never reached: every run stops at line 5 or before\n"
                  "line 8: BAKE never reached: every run stops at line 5 or before\n"
                  "line 9: BAKE never reached: every run stops at line 5 or before\n");

    // A line at the limit is read; one past it stops every run, and nothing after it is
    // explained.
    writeBytes(scratch.file("nordfalk.cfg"), "#" + std::string(textLimit - 1, 'c') + "\r\n#" +
                                                 std::string(textLimit, 'c') +
                                                 "\r\nBAKE#XX:XX#nie\r\n");
    EXPECT_EQ(check("--explain").console,
              "line 2: longer than " + withThousandsSeparators(textLimit) +
                  " characters: a run stops here with error 5, and no later entry is ever "
                  "reached\n");
}

// The next firing is searched until it comes, however the clock changes on the way, and
// a real run at that minute fires the entry.
TEST_F(CheckTool, ExplainFindsTheNextFiringAcrossClockChanges) {
    struct Case {
        std::string zone;
        std::string line;
        std::string at;
        std::string next; // local, and in UTC for the real run
        std::string nextUtc;
        std::string distance;
    };
    // The distances are real time, not differences on the clock. Berlin has no 02:54 on 29 March
    // 2026, so the next is a day later: 38h 54min on the clock, less the hour skipped. Apia has no
    // 30 December 2011, which turns 47h 30min into 23h 30min. Lord Howe moves by half an hour,
    // from 02:00 to 02:30, so 02:15 falls out that day and 25h 15min become 24h 45min.
    const Case cases[] = {
        // The day the clock goes back: the offset tells which 14:00 of the two zones it is.
        {"Europe/Berlin", "BAKE#14:00#daily", "2026-10-24 14:30", "2026-10-25 14:00 UTC+01:00",
         "2026-10-25 13:00:00", "in 24h 30min"},
        {"Europe/Berlin", "BAKE#02:54#x", "2026-03-28 12:00", "2026-03-30 02:54",
         "2026-03-30 00:54:00", "in 37h 54min"},
        {"Pacific/Apia", "BAKE#12:00#x", "2011-12-29 12:30", "2011-12-31 12:00",
         "2011-12-30 22:00:00", "in 23h 30min"},
        {"Australia/Lord_Howe", "BAKE#02:15#x", "2026-10-04 01:00", "2026-10-05 02:15",
         "2026-10-04 15:15:00", "in 24h 45min"},
    };
    for (const Case& c : cases) {
        writeBytes(scratch.file("nordfalk.cfg"), c.line + "\r\n");
        RunOptions zone;
        zone.timeZone = c.zone;
        RunResult explain = check("--explain --at '" + c.at + "'", "2026-01-01 00:00:00", zone);
        // What follows the last "#" is the entry's text; it serves both the explanation and the
        // line expected in the import file.
        const std::string text = c.line.substr(c.line.rfind('#') + 1);
        // The five characters after "BAKE#" are the slot's hour and minute, repeated in the words
        // "daily at".
        EXPECT_EQ(explain.console, "line 1: BAKE daily at " + c.line.substr(5, 5) + "; next " +
                                       c.next + " (" + c.distance + "); text \"" + text + "\"\n")
            << c.zone << " " << c.at;
        ScratchDirectory real;
        writeBytes(real.file("nordfalk.cfg"), c.line + "\r\n");
        // The run is started at the moment in UTC, because the local time alone would not tell
        // which of two equal times is meant. The zone stays the same, so the program must arrive
        // at the local minute by itself and fire.
        zone.time = c.nextUtc;
        runProgram(NORDFALK_BINARY, real.path, zone);
        EXPECT_EQ(readBytes(real.file("nordfalk.imp")), "beacon " + text + "\r\n") << c.zone;
    }
}

// Where summer time begins the clock skips an hour, where it ends it shows one twice.
TEST_F(CheckTool, AtTimesAroundTheDaylightSavingChanges) {
    // One time inside the hour that is skipped in spring and repeated in autumn, and one at its
    // end, where the clock lands.
    writeBytes(scratch.file("nordfalk.cfg"), "BAKE#02:45#x\r\nBAKE#03:00#y\r\n");
    RunOptions inBerlin;
    inBerlin.timeZone = berlin;
    const std::string tryHelp = "\nTry 'nordfalk-check --help' for more information.\n";
    // A skip past midnight names the dates; Samoa skipped 30 December 2011 whole.
    const std::string lateSpring = "XST3XDT,M3.5.0/23:30,M10.5.0/3";
    // `at` keeps its shell quotes. They make it one argument on the command line, and the error
    // message puts the same quotes around the time, so the field serves for both.
    struct Skip {
        std::string timeZone;
        std::string at;
        std::string words;
    };
    // Both ends of each gap are tried: the first second or minute that does not exist and one of
    // the last. In the second zone the clock leaves at 23:30 and arrives at 00:30 of the next day,
    // so the gap reaches into two dates and both have to be named. In Apia it is exactly one date
    // long.
    const Skip skips[] = {
        {berlin, "'2026-03-29 02:00'", "the clock jumps from 02:00 to 03:00 that day"},
        {berlin, "'29.03.2026 02:59:59'", "the clock jumps from 02:00 to 03:00 that day"},
        {lateSpring, "'2026-03-29 23:45'",
         "the clock jumps from 2026-03-29 23:30 to 2026-03-30 00:30"},
        {lateSpring, "'2026-03-30 00:29'",
         "the clock jumps from 2026-03-29 23:30 to 2026-03-30 00:30"},
        {"Pacific/Apia", "'2011-12-30 00:00'",
         "the clock jumps from 2011-12-30 00:00 to 2011-12-31 00:00, skipping 2011-12-30 whole"},
        {"Pacific/Apia", "'30.12.2011 23:59:59'",
         "the clock jumps from 2011-12-30 00:00 to 2011-12-31 00:00, skipping 2011-12-30 whole"},
    };
    for (const Skip& c : skips) {
        RunOptions zone;
        zone.timeZone = c.timeZone;
        // Preview and explanation must refuse such a time alike, with the same words.
        for (const std::string mode : {"--at ", "--explain --at "}) {
            RunResult skipped = check(mode + c.at, "2026-01-01 00:00:00", zone);
            EXPECT_EQ(skipped.status, 2) << mode << c.at;
            EXPECT_EQ(skipped.errors,
                      "nordfalk-check: " + c.at + " is no local time: " + c.words + tryHelp)
                << mode << c.at;
            EXPECT_EQ(skipped.console, "") << mode << c.at;
        }
    }
    RunOptions inApia;
    inApia.timeZone = "Pacific/Apia";
    // The last second before the day Apia skipped and the first minute after it exist and must be
    // taken.
    for (const std::string at : {"'2011-12-29 23:59:59'", "'2011-12-31 00:00'"}) {
        EXPECT_EQ(check("--at " + at, "2026-01-01 00:00:00", inApia).status, 0) << at;
    }
    // One second before the jump. 02:45 does not exist that day, so it comes on the next: 24h
    // 45min on the clock less the skipped hour. 03:00 follows after a single second, since
    // 01:59:59 is succeeded by 03:00:00.
    RunResult justBefore =
        check("--explain --at '2026-03-29 01:59:59'", "2026-01-01 00:00:00", inBerlin);
    EXPECT_EQ(justBefore.console, "line 1: BAKE daily at 02:45; next 2026-03-30 02:45 (in 23h "
                                  "45min); text \"x\"\n"
                                  "line 2: BAKE daily at 03:00; next 2026-03-29 03:00 UTC+02:00 "
                                  "(in 1s); text \"y\"\n");
    EXPECT_EQ(justBefore.errors, "");

    // An hour shown twice: the first unless the offset names the second, and every time on
    // that day carries its offset, so that "02:30 (in 45min)" cannot read as the past.
    const std::string twice = "nordfalk-check: '2026-10-25 02:30' comes twice in local time, at "
                              "UTC+02:00 and again at UTC+01:00: taking the first; "
                              "'2026-10-25 02:30 UTC+01:00' names the second\n";
    // No offset is given, so the first 02:30, in summer time, is taken and the note on standard
    // error says so. From there 03:00 is 1h 30min away, as the hour from 02:00 to 03:00 still has
    // to be shown a second time.
    RunResult repeated =
        check("--explain --at '2026-10-25 02:30'", "2026-01-01 00:00:00", inBerlin);
    EXPECT_EQ(repeated.status, 0);
    EXPECT_EQ(repeated.errors, twice);
    EXPECT_EQ(repeated.console, "line 1: BAKE daily at 02:45; next 2026-10-25 02:45 UTC+02:00 (in "
                                "15min); text \"x\"\n"
                                "line 2: BAKE daily at 03:00; next 2026-10-25 03:00 UTC+01:00 (in "
                                "1h 30min); text \"y\"\n");
    writeBytes(scratch.file("half.cfg"), "BAKE#02:30#x\r\n");
    struct Repeated {
        std::string at;
        std::string next;
    };
    // From the first 02:45 the next 02:30 is the second one, 45 minutes on; from the second 02:45
    // it is the next day's. The last two rows stand at and just before the second 02:30, where an
    // answer that mixed up the offsets would be an hour out.
    const Repeated repeatedCases[] = {
        {"2026-10-25 02:45", "2026-10-25 02:30 UTC+01:00 (in 45min)"},
        {"2026-10-25 02:45 UTC+02:00", "2026-10-25 02:30 UTC+01:00 (in 45min)"},
        {"25.10.2026 02:45:00 UTC+01:00", "2026-10-26 02:30 (in 23h 45min)"},
        {"2026-10-25 02:30 UTC+01:00", "2026-10-25 02:30 UTC+01:00 (now)"},
        {"2026-10-25 02:29:59 UTC+01:00", "2026-10-25 02:30 UTC+01:00 (in 1s)"},
    };
    for (const Repeated& c : repeatedCases) {
        RunResult result =
            check("--explain --at '" + c.at + "' half.cfg", "2026-01-01 00:00:00", inBerlin);
        EXPECT_EQ(result.status, 0) << c.at;
        EXPECT_EQ(result.console, "line 1: BAKE daily at 02:30; next " + c.next + "; text \"x\"\n")
            << c.at;
        // The note about the time coming twice must appear exactly when no offset was given; with
        // one, the time is already unambiguous.
        EXPECT_EQ(result.errors.empty(), c.at.find("UTC") != std::string::npos) << c.at;
    }
    RunResult preview = check("--at '2026-10-25 02:30'", "2026-01-01 00:00:00", inBerlin);
    EXPECT_EQ(preview.status, 0);
    EXPECT_EQ(preview.errors, twice);
    // Neither entry fires at 02:30, so the import file is shown under its heading with nothing
    // below.
    EXPECT_EQ(preview.console, bannerBytes() + "==> nordfalk.imp <==\n");
    RunResult second = check("--at '2026-10-25 02:30 UTC+01:00'", "2026-01-01 00:00:00", inBerlin);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.errors, "");
    EXPECT_EQ(second.console, preview.console);
    // An offset at which the clock never shows the time is refused, saying which it has.
    for (const std::string at : {"2026-10-25 02:30 UTC+03:00", "2026-10-25 03:30 UTC+02:00"}) {
        RunResult wrong = check("--at '" + at + "'", "2026-01-01 00:00:00", inBerlin);
        EXPECT_EQ(wrong.status, 2) << at;
        // The first 16 characters are the date with hour and minute, as the message repeats them
        // without the refused offset.
        const std::string local = at.substr(0, 16);
        // 02:30 is shown at two offsets that day and both are named. 03:30 comes after the change
        // and is shown at UTC+01:00 alone.
        const std::string offsets =
            local.ends_with("02:30") ? "UTC+02:00 and again at UTC+01:00" : "UTC+01:00";
        EXPECT_EQ(wrong.errors, "nordfalk-check: '" + at + "' is no local time: the clock shows " +
                                    local + " at " + offsets + " only" + tryHelp)
            << at;
        EXPECT_EQ(wrong.console, "") << at;
    }
}

TEST_F(CheckTool, UnusableScratchDirectoryIsSaidToBeThat) {
    // The row of "#" makes the file 8206 bytes long, more than the file size limit in the third
    // case allows: four blocks of at most 1024 bytes. That way the copy of the schedule fails,
    // before any run.
    writeBytes(scratch.file("nordfalk.cfg"), "BAKE#XX:XX#x\r\n" + std::string(8192, '#'));
    // A plain file where TMPDIR expects a directory, so that creating something inside it fails
    // with a reason different from that for a path that does not exist.
    writeBytes(scratch.file("plain"), "");
    ASSERT_EQ(::mkdir(scratch.file("tmp").c_str(), 0755), 0);
    const std::string fix = "; set TMPDIR to a directory with room that you can write to\n";
    struct Case {
        std::string limits;
        std::string arguments;
        std::string errors;
    };
    // The last case has two faults at once, an unusable TMPDIR and a schedule that does not exist.
    // The schedule must be named, as setting TMPDIR would not help the user there.
    const Case cases[] = {
        {"export TMPDIR=" + scratch.file("none"), "--at '1999-01-07 14:05'",
         "nordfalk-check: cannot make a private scratch directory in '" + scratch.file("none") +
             "': No such file or directory" + fix},
        {"export TMPDIR=" + scratch.file("plain"), "--at '1999-01-07 14:05'",
         "nordfalk-check: cannot make a private scratch directory in '" + scratch.file("plain") +
             "': Not a directory" + fix},
        {"export TMPDIR=" + scratch.file("tmp") + "; ulimit -f 4", "--at '1999-01-07 14:05'",
         "nordfalk-check: cannot copy the schedule into a private scratch directory in '" +
             scratch.file("tmp") + "': no room (disk full, or a file size limit)" + fix},
        {"export TMPDIR=" + scratch.file("none"), "--at '1999-01-07 14:05' missing.cfg",
         std::string("nordfalk-check: missing.cfg: ") + std::strerror(ENOENT) +
             " (in the directory " + scratch.path + ")\n"},
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.limits = c.limits;
        RunResult result = check(c.arguments, "1999-01-07 14:05:00", options);
        EXPECT_EQ(result.status, 2) << c.limits;
        EXPECT_EQ(result.errors, c.errors) << c.limits;
        EXPECT_EQ(result.console, "") << c.limits;
    }
    // In the third case the directory was made before the copy failed, so it has to be removed on
    // that way out as well.
    EXPECT_EQ(listDirectory(scratch.file("tmp")), Files{}) << "left a scratch directory behind";
}

// A scratch directory the run fills up is the preview's problem, not the run's: a run in a
// directory with room writes everything. A small tmpfs and a file size limit fill it.
TEST_F(CheckTool, AScratchDirectoryTheRunFillsIsThePreviewsProblem) {
    std::string longDates;
    // Each "%E" takes two characters in the schedule and gives a date such as "07. Januar 1999",
    // 15 characters long. The three entries take 2439 bytes in the schedule and give about 18000
    // in the import file: the copy fits into the small directory, what the run writes does not.
    for (int i = 0; i < 400; ++i) {
        longDates += "%E";
    }
    std::string schedule;
    for (int i = 0; i < 3; ++i) {
        schedule += "BAKE#XX:XX#" + longDates + "\r\n";
    }
    writeBytes(scratch.file("nordfalk.cfg"), schedule);
    ScratchDirectory roomy;
    writeBytes(roomy.file("nordfalk.cfg"), schedule);
    RunOptions real;
    real.time = "1999-01-07 14:05:00";
    // Makes sure that the schedule is sound and runs through where there is room, so that a
    // failure below can come from the lack of room alone.
    ASSERT_EQ(runProgram(NORDFALK_BINARY, roomy.path, real).status, 0);
    ASSERT_GT(readBytes(roomy.file("nordfalk.imp")).size(), 3 * schedule.size())
        << "the run writes more than the copy of the schedule takes";

    const std::string small = scratch.file("small");
    ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
    struct Case {
        std::string limits;
        bool tmpfs;
    };
    // Two ways of running out: a file system of 16 KiB, and a limit of eight blocks on the size of
    // one file. The errors the system gives for them differ, but the user must read the same
    // message.
    const Case cases[] = {
        {"export TMPDIR=" + small, true},
        {"export TMPDIR=" + small + "; ulimit -f 8", false},
    };
    for (const Case& c : cases) {
        if (c.tmpfs && ::geteuid() != 0) {
            continue; // mounting needs root, as CI has
        }
        // Unmounts when it goes out of scope. A failed ASSERT returns from the test at once, and
        // without this the mount would stay behind and the scratch directory could not be removed.
        // It also ends the mount after its own case, so that the next one gets the plain directory
        // again.
        struct Mount {
            std::string at;
            ~Mount() {
                if (!at.empty()) {
                    ::umount(at.c_str());
                }
            }
        } mounted;
        if (c.tmpfs) {
            ASSERT_EQ(::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k"), 0)
                << std::strerror(errno);
            // Filled in only after the mount succeeded, so that a failed one is not unmounted.
            mounted.at = small;
        }
        RunOptions options;
        options.limits = c.limits;
        RunResult result = check("--at '1999-01-07 14:05'", "2026-12-22 09:00:00", options);
        EXPECT_EQ(result.status, 2) << c.limits;
        // Nothing of the run may be shown, neither its own error nor the files it had begun, as a
        // run in the real directory would not end like this.
        EXPECT_EQ(result.errors,
                  "nordfalk-check: the run found no room in a private scratch directory in '" +
                      small +
                      "' (disk full, or a file size limit), so it is not shown; set TMPDIR to a "
                      "directory with room that you can write to\n")
            << c.limits;
        EXPECT_EQ(result.console, "") << c.limits;
        EXPECT_EQ(listDirectory(small), Files{}) << "left a scratch directory behind";
    }
}

// The mailbox system reads code page 437: lint flags UTF-8 in a text, and lint and
// --explain show schedule text in the locale's character set (letters spelt out in ASCII),
// while the preview stays byte for byte.
TEST_F(CheckTool, CodePageShownInTheLocalesCharacterSet) {
    writeBytes(scratch.file("nordfalk.cfg"), "BAKE#XX:XX#Sch\x94nen Abend\r\n"
                                             "WALL#XX:XX#Gr\xc3\xbc\xc3\x9f"
                                             "e\r\nB\x84KE#XX:XX#x\r\n");
    // Column 14 is the first byte of the UTF-8 letter, after the eleven characters up to the text
    // and "Gr".
    const std::string warning = "nordfalk.cfg:2:14: warning: text holds UTF-8 (";
    const std::string shows = "): the mailbox system reads code page 437 and shows \"";
    const std::string fix =
        "\"; convert the file with 'LC_ALL=C.UTF-8 nordfalk-edit --install nordfalk.cfg' "
        "(a character without a code page 437 form becomes a look-alike or '?')\n";
    const std::string keyword = "' is no keyword ('BAKE' must stand alone at the start of the "
                                "line, directly before '#'): the line is ignored\n";
    // A UTF-8 terminal can show the letter that was meant next to what its bytes C3 BC are in code
    // page 437, two box-drawing characters.
    EXPECT_EQ(checkIn("C.UTF-8", "").console,
              warning + "\"\xc3\xbc\", bytes C3 BC" + shows + "\u251c\u255d" + fix +
                  "nordfalk.cfg:3:1: warning: 'B\u00e4KE" + keyword + "2 warnings\n");
    // In ASCII the letter itself cannot be shown and only its bytes are named. The box characters
    // have no spelling in letters and become "?", while the a-umlaut of the keyword is spelt "ae".
    EXPECT_EQ(checkIn("C", "").console, warning + "bytes C3 BC" + shows + "??" + fix +
                                            "nordfalk.cfg:3:1: warning: 'BaeKE" + keyword +
                                            "2 warnings\n");

    const std::string line1 = "line 1: BAKE every minute; next 1999-01-07 14:05 (now); text \"";
    const std::string line2 = "line 2: WALL every minute; next 1999-01-07 14:05 (now); text \"";
    // Here the UTF-8 text appears as the mailbox system would show it: four bytes become four
    // characters, not two letters.
    EXPECT_EQ(checkIn("C.UTF-8", "--explain").console,
              line1 + "Sch\u00f6nen Abend\"\n" + line2 + "Gr\u251c\u255d\u251c\u0192e\"\n");
    EXPECT_EQ(checkIn("C", "--explain").console,
              line1 + "Schoenen Abend\"\n" + line2 + "Gr????e\"\n");

    RunResult preview = checkIn("C.UTF-8", "--at '1999-01-07 14:05'");
    // Found directly behind the banner, the first line of the run must have kept its byte 0x94
    // although the locale is UTF-8.
    EXPECT_EQ(preview.console.find("Decoded line: Sch\x94nen Abend\r\n"), bannerBytes().size());
    // The bytes of the UTF-8 text likewise go into the import file unchanged, so the preview shows
    // what would really be written.
    EXPECT_NE(preview.console.find("wall Gr\xc3\xbc\xc3\x9f" + std::string("e\r\n")),
              std::string::npos);
}

// The conversion lint names works as typed, on any UTF-8 text: "ö" becomes its code page
// 437 byte, a character code page 437 has no form for a look-alike ("€" gives "EUR") or
// "?" (a snowman), and the file that comes out lints clean. A file name the shell would split is
// quoted.
TEST_F(CheckTool, TheConversionLintNamesWorksAsTyped) {
    // The two names lead to two different commands: the schedule under its usual name goes through
    // nordfalk-edit, another file is converted beside itself and moved into place. The blank in
    // the second name tests the quoting.
    for (const std::string name : {"nordfalk.cfg", "my plan.cfg"}) {
        writeBytes(scratch.file(name),
                   "BAKE#XX:XX#Sch\xc3\xb6nen Abend f\xc3\xbcr 5 \xe2\x82\xac \xe2\x98\x83\r\n");
        std::string warning = checkIn("C.UTF-8", "'" + name + "'").console;
        const std::string before = "convert the file with '";
        std::size_t start = warning.find(before);
        ASSERT_NE(start, std::string::npos) << warning;
        start += before.size();
        // Cuts the command out of the message. Its end is sought as a quote followed by " (", not
        // as a quote alone, because a file name with a blank brings quotes of its own into the
        // command.
        const std::string recipe = warning.substr(start, warning.find("' (", start) - start);
        // The schedule goes in through nordfalk-edit, which leaves its editors' lock.
        const std::string programs = std::string(NORDFALK_EDIT_BINARY);
        // The command is run by a shell in the scratch directory, as a user would paste it. The
        // folder of the built editor goes to the front of PATH, because the message calls the
        // program by its bare name.
        ASSERT_EQ(std::system(("cd '" + scratch.path + "' && PATH='" +
                               programs.substr(0, programs.rfind('/')) + "':$PATH && " + recipe)
                                  .c_str()),
                  0)
            << recipe;
        // Compared byte by byte: each umlaut is now one byte of code page 437, the euro sign three
        // letters and the snowman a question mark.
        EXPECT_EQ(readBytes(scratch.file(name)), "BAKE#XX:XX#Sch\x94nen Abend f\x81r 5 EUR ?\r\n");
        // The listing also shows that the conversion left no second file behind, such as the
        // ".new" one of the longer command.
        const Files left =
            name == "nordfalk.cfg" ? Files{".nordfalk-edit.lock", name} : Files{name};
        EXPECT_EQ(listDirectory(scratch.path), left);
        ::unlink(scratch.file(".nordfalk-edit.lock").c_str());
        EXPECT_EQ(checkIn("C.UTF-8", "'" + name + "'").console, "no problems found\n");
        ::unlink(scratch.file(name).c_str());
    }
}

// A locale of any character set, built into a private folder: lint and --explain show
// each character as the C library converts it to that set, and spell out the ones it lacks.
TEST_F(CheckTool, TextShownInEveryCharacterSetOfALocale) {
    ScratchDirectory locales;
    // Besides two letters with a spelling of their own, the text has characters that some of the
    // sets below hold and others lack. The second line takes the sign for one half into a keyword,
    // so that lint is tested with it too.
    writeBytes(scratch.file("nordfalk.cfg"), "BAKE#XX:XX#\x84\xAB\xAC\xE1\xE2\xE4\r\n"
                                             "B\xABKE#XX:XX#x\r\n");
    struct Case {
        std::string locale; // source and character set, as localedef takes them
        std::string charset;
        std::string text; // a-umlaut, one half, one quarter, sharp s, Gamma, Sigma
        std::string half;
    };
    // Latin-1 has both fractions but no Greek letters. Latin-9 has other characters at the codes
    // of the two fractions, so those must become "?" and not the old byte values. The Greek set
    // has Gamma, Sigma and one half, but neither a-umlaut nor sharp s, which are spelt "ae" and
    // "ss".
    const Case cases[] = {
        {"de_DE", "ISO-8859-1", "\xE4\xBD\xBC\xDF??", "\xBD"},
        {"de_DE", "ISO-8859-15", "\xE4??\xDF??", "?"}, // not "oe" and "OE" of Latin-9
        {"el_GR", "ISO-8859-7", "ae\xBD?ss\xC3\xD3", "\xBD"},
    };
    // The locales' sources come with Debian's locales package, which CI installs; a machine
    // with the C library alone cannot build them.
    for (const Case& c : cases) {
        // All sources are looked for before the first locale is built, so the test is skipped as a
        // whole and not given up half-way.
        if (!exists("/usr/share/i18n/locales/" + c.locale) ||
            !exists("/usr/share/i18n/charmaps/" + c.charset + ".gz")) {
            GTEST_SKIP() << "no source for " << c.locale << "." << c.charset
                         << " (Debian: locales)";
        }
    }
    for (const Case& c : cases) {
        const std::string name = c.locale + "." + c.charset;
        ASSERT_EQ(std::system(("localedef -i " + c.locale + " -f " + c.charset + " '" +
                               locales.file(name) + "' >/dev/null 2>&1")
                                  .c_str()),
                  0)
            << name;
        RunOptions options;
        // LOCPATH makes the C library look for the locale in the private folder, so nothing has to
        // be installed in the system.
        options.limits = "export LOCPATH='" + locales.path + "' LC_ALL=" + name;
        RunResult explain = check("--explain", "1999-01-07 14:05:30", options);
        EXPECT_EQ(explain.console,
                  "line 1: BAKE every minute; next 1999-01-07 14:05 (now); text \"" + c.text +
                      "\"\n")
            << name;
        RunResult lint = check("", "1999-01-07 14:05:30", options);
        EXPECT_EQ(lint.console, "nordfalk.cfg:2:1: warning: 'B" + c.half +
                                    "KE' is no keyword ('BAKE' must stand alone at the start of "
                                    "the line, directly before '#'): the line is ignored\n"
                                    "1 warning\n")
            << name;
    }
}

// A day at a glance: a cell a minute with the count of entries fired or the mark of a
// stop, then each entry's times; where runs stop follows the rules of --explain.
TEST_F(CheckTool, DayAtAGlance) {
    std::string tooLong;
    for (int i = 0; i < 5459; ++i) {
        // Even "Montag", the shortest weekday name, makes 5459 of them 32754 characters long, so
        // this entry stops its run on whatever day the test looks at.
        tooLong += "%N";
    }
    // Entries that overlap on purpose: at 14:00 and 20:00 two of them fire, at 14:06 one stops the
    // run and hides another, and the last matches no minute at all.
    const std::string entries = "BAKE#XX:00#Stunde\r\nWALL#14:XX#Kaffee\r\nBAKE#14:06#" + tooLong +
                                "\r\nEXEC#14:06#zugleich\r\nBAKE#20:00#Abend\r\n" +
                                "BAKE#25:00#nie\r\n";
    writeBytes(scratch.file("nordfalk.cfg"), entries);
    // The same entries followed by a slot that is too short, which changes the day for all minutes
    // while the lines for the entries before it stay as they were.
    writeBytes(scratch.file("short.cfg"), entries + "BAKE#12:0\r\nBAKE#XX:XX#danach\r\n");
    std::string chart = "1999-01-07, a cell a minute: . none fires, 1-9 entries fire, + more, ! "
                        "a run stops\n"
                        "    00        10        20        30        40        50\n";
    for (int hour = 0; hour < 24; ++hour) {
        std::string cells(60, '.');
        // The hourly entry fires in minute 0 of each hour. At 14:00 the one for the whole hour
        // joins it and at 20:00 the evening one, which makes 2.
        cells[0] = hour == 14 || hour == 20 ? '2' : '1';
        if (hour == 14) {
            std::fill(cells.begin() + 1, cells.end(), '1');
            cells[6] = '!';
        }
        chart += (hour < 10 ? "0" : "") + std::to_string(hour) + "  " + cells + "\n";
    }
    const std::string legend =
        "line 1: BAKE at :00 of every hour; text \"Stunde\"\n"
        "line 2: WALL every minute from 14:00 to 14:59; text \"Kaffee\"\n"
        "line 3: BAKE 14:06: a run stops here with error 5 whenever the entry fires; text \"" +
        tooLong +
        "\"\n"
        "line 4: EXEC never reached when it would fire: a run stops at line 3 first; text "
        "\"zugleich\"\n"
        "line 5: BAKE 20:00; text \"Abend\"\n"
        "line 6: BAKE never (hour '25' is past 23); text \"nie\"\n";
    // Within 80 columns: the line naming the marks and each entry's line wrap at a word
    // (the long text where the line is full), indented.
    RunResult today = check("--day");
    EXPECT_EQ(today.status, 0);
    // The wrapping is taken back before the comparison, so the expected text can be written
    // without line breaks; the width is checked on its own below.
    EXPECT_EQ(unwrapped(today.console), chart + legend);
    EXPECT_EQ(linesTooWide(today.console), std::vector<std::string>{});
    // Pins the wrapping itself at the two kinds of place it occurs: the heading with the marks
    // here, an entry's line further down. Both go on with four blanks of indentation.
    EXPECT_EQ(today.console.rfind("1999-01-07, a cell a minute: . none fires, 1-9 entries fire, + "
                                  "more,\n    ! a run stops\n    00 ",
                                  0),
              0u)
        << today.console;
    EXPECT_NE(today.console.find("\nline 2: WALL every minute from 14:00 to 14:59; text "
                                 "\"Kaffee\"\nline 3: BAKE 14:06: a run stops here with error 5 "
                                 "whenever the entry fires;\n    text \"%N%N"),
              std::string::npos)
        << today.console;
    // The date given in the German order, with the clock in another year, must lead to the same
    // page as the day of the clock.
    EXPECT_EQ(unwrapped(check("--day 07.01.1999", "2026-12-22 09:00:00").console), chart + legend);

    RunResult stopped = check("--day 1999-01-07 short.cfg");
    // Keeps the heading and the row of minutes and drops the rows of the hours, which are written
    // anew below.
    std::string everyMinuteStops = chart.substr(0, chart.find("\n00  ") + 1);
    for (int hour = 0; hour < 24; ++hour) {
        // The run reads the short slot whatever the time is, so each of the 1440 minutes ends in a
        // stop, even those in which an earlier entry fires first.
        everyMinuteStops +=
            (hour < 10 ? "0" : "") + std::to_string(hour) + "  " + std::string(60, '!') + "\n";
    }
    EXPECT_EQ(linesTooWide(stopped.console), std::vector<std::string>{});
    EXPECT_EQ(unwrapped(stopped.console),
              everyMinuteStops + legend +
                  "line 7: BAKE too short for a time slot: a run stops here "
                  "with error 5, and no later entry is ever reached\n"
                  "line 8: BAKE never reached: every run stops at line 7 or "
                  "before\n");

    // Colour on a terminal only, and not when NO_COLOR is set; the marks stay the same.
    RunOptions terminal;
    // Set here because this call does not go through check, which would otherwise fill in time and
    // arguments.
    terminal.time = "1999-01-07 14:05:30";
    // script runs its command on a pseudo-terminal, so the checker finds a terminal on its output
    // and turns colour on; its own record goes to /dev/null.
    terminal.arguments = std::string("-qec '") + NORDFALK_CHECK_BINARY + " --day' /dev/null";
    RunResult coloured = runProgram("/usr/bin/script", scratch.path, terminal);
    // Cells of the same kind share one pair of escape sequences: green for the six minutes with
    // entries, bold red for the stop, then green again.
    EXPECT_NE(coloured.console.find("14  \x1b[32m211111\x1b[0m\x1b[1;31m!\x1b[0m\x1b[32m111"),
              std::string::npos)
        << coloured.console;
    terminal.limits = "export NO_COLOR=1";
    RunResult plain = runProgram("/usr/bin/script", scratch.path, terminal);
    // Not a single escape byte may remain, and the row must read the same as the coloured one
    // without its sequences.
    EXPECT_EQ(plain.console.find('\x1b'), std::string::npos);
    EXPECT_NE(plain.console.find("14  211111!111"), std::string::npos) << plain.console;

    const std::string tryHelp = "\nTry 'nordfalk-check --help' for more information.\n";
    // A day has its own message, which offers dates alone and not the forms with a time that --at
    // takes.
    EXPECT_EQ(check("--day 1999-02-29").errors,
              "nordfalk-check: '1999-02-29' is no date: use 'YYYY-MM-DD' or 'DD.MM.YYYY'" +
                  tryHelp);
    EXPECT_EQ(check("--day --explain").errors,
              "nordfalk-check: --day cannot be combined with --explain or --at" + tryHelp);
    EXPECT_EQ(listDirectory(scratch.path), (Files{"nordfalk.cfg", "short.cfg"}));
}

// Every line of the day within 80 columns, as the terminal counts them: a text wraps at its
// blanks, a word longer than a line fills each line to the last column, and in UTF-8 a
// character is one column however many bytes it takes. A cell counts up to nine entries.
TEST_F(CheckTool, DayLinesWrapWithin80Columns) {
    std::string schedule;
    std::string legend;
    std::size_t line = 0;
    // Lengths from below one line to beyond two, in steps of one, so that the long word ends at
    // each possible column once, the last one and the first of a new line included.
    for (std::size_t length = 60; length <= 170; ++length) {
        const std::string text = "ab " + std::string(length, 'w') + " end";
        // The short words around the long one give a blank to break at before and after it. All
        // entries share one minute, so the chart above them stays the same size.
        schedule += "BAKE#12:00#" + text + "\r\n";
        legend += "line " + std::to_string(++line) + ": BAKE 12:00; text \"" + text + "\"\n";
    }
    writeBytes(scratch.file("nordfalk.cfg"), schedule);
    RunResult day = check("--day 1999-01-07");
    EXPECT_EQ(day.status, 0);
    EXPECT_EQ(linesTooWide(day.console), std::vector<std::string>{});
    const std::string shown = unwrapped(day.console);
    // The chart is cut off in front of the first entry. Joined again, the lines must give each
    // text back whole, with no character lost or doubled at a break.
    EXPECT_EQ(shown.substr(shown.find("\nline 1: ") + 1), legend);

    // Nine entries in one minute are a 9, ten a +.
    std::string counted;
    for (int i = 0; i < 9; ++i) {
        counted += "BAKE#12:XX#a\r\n";
    }
    // The nine entries of the whole hour make 9 in each minute; the one added at 12:01 makes ten
    // there and must show as "+", with its neighbours unchanged.
    writeBytes(scratch.file("counted.cfg"), counted + "BAKE#12:01#b\r\n");
    EXPECT_NE(check("--day 1999-01-07 counted.cfg").console.find("\n12  9+9999"),
              std::string::npos);

    // Umlauts (code page 437 0x94) take two bytes in UTF-8 and one column.
    writeBytes(scratch.file("umlaut.cfg"), "BAKE#12:00#" + std::string(300, '\x94') + "\r\n");
    // 300 letters are 600 bytes in UTF-8. Wrapping by bytes would keep within the width too, but
    // with lines about half full, which the count below would show.
    RunResult utf8 = checkIn("C.UTF-8", "--day 1999-01-07 umlaut.cfg");
    EXPECT_EQ(linesTooWide(utf8.console, true), std::vector<std::string>{});
    std::size_t full = 0;
    std::istringstream lines(utf8.console);
    for (std::string shownLine; std::getline(lines, shownLine);) {
        // Counts the lines that have more bytes than the terminal has columns and still fit it.
        // Such a line exists only where the width was measured in characters; the chart is plain
        // ASCII and adds none.
        if (shownLine.size() > terminalColumns && linesTooWide(shownLine, true).empty()) {
            ++full;
        }
    }
    // After the first line there are four blanks of indentation, which leaves room for 76 letters
    // a line, so 300 letters fill at least three lines.
    EXPECT_GE(full, 3u) << utf8.console;
}

// Code page 437 as the C library converts it, the reference for what the checker shows.
std::string cp437AsUtf8(std::string cp437) {
    // The C library reports a conversion it does not know with the value -1 cast to iconv_t, not
    // with a null pointer.
    iconv_t converter = ::iconv_open("UTF-8", "CP437");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
    // Three bytes for each character are enough, as the characters of code page 437 lie in the
    // part of Unicode that UTF-8 writes in at most three.
    std::string utf8(cp437.size() * 3, '\0');
    char* in = cp437.data();
    char* out = utf8.data();
    std::size_t inLeft = cp437.size();
    std::size_t outLeft = utf8.size();
    // iconv moves both pointers on and counts both sizes down, which is why it works on copies of
    // them and why the parameter is taken by value.
    EXPECT_NE(::iconv(converter, &in, &inLeft, &out, &outLeft), static_cast<std::size_t>(-1));
    ::iconv_close(converter);
    // What is left of the room was not written; without this cut the text would end in NUL bytes.
    utf8.resize(utf8.size() - outLeft);
    return utf8;
}

TEST_F(CheckTool, EveryCodePageCharacterShownAsTheCLibraryConvertsIt) {
    std::string upperHalf;
    // The counter is an int because a signed char cannot hold 0x80 and an unsigned one would wrap
    // from 0xFF to 0 and not end the loop.
    for (int c = 0x80; c <= 0xFF; ++c) {
        upperHalf += static_cast<char>(c);
    }
    writeBytes(scratch.file("nordfalk.cfg"), "EXEC#XX:XX#" + upperHalf + "\r\n");
    // All 128 characters go through in one entry, so a single wrong row in the checker's
    // conversion shows as a difference at its place.
    EXPECT_EQ(checkIn("C.UTF-8", "--explain").console,
              "line 1: EXEC every minute; next 1999-01-07 14:05 (now); text \"" +
                  cp437AsUtf8(upperHalf) + "\"\n");
}

} // namespace
} // namespace nordfalk::testing
