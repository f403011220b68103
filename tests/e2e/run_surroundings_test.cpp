// What surrounds a run: closed standard descriptors, a stop signal in the middle of the
// work, another program's lock on a file, a second run at the same time, a root shell in a
// directory of another account. Each case runs the built program in a scratch directory,
// as cron, systemd or a shell would start it, and compares the files on disk byte for byte.
#include "support/run_binary.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <regex>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace nordfalk::testing {
namespace {

using Files = std::vector<std::string>;

// A schedule whose every line fires at 14:00, and what each of its lines writes: line i
// of the schedule gives line i of the import file and of the console's Decoded lines.
struct FiringSchedule {
    std::string bytes;
    std::vector<std::string> importLines;  // each with its CR LF
    std::vector<std::string> consoleLines; // each with its CR LF
};

// Odd lines are EXEC entries (the text alone), even ones BAKE ("beacon " and the text);
// texts of different lengths, so that no block of the file ends at the same place in a
// line. `%T` is the time of the run, "HH:MM".
FiringSchedule firingSchedule(int count, std::size_t width, const std::string& timeText) {
    FiringSchedule schedule;
    for (int i = 1; i <= count; ++i) {
        const bool bake = i % 2 == 0;
        const std::string filler(width + static_cast<std::size_t>(i % 37), 'x');
        const std::string text = "Zeile " + std::to_string(i) + " " + filler;
        schedule.bytes += std::string(bake ? "BAKE#XX:XX#" : "EXEC#XX:XX#") + text + " %T\r\n";
        const std::string expanded = text + " " + timeText;
        schedule.importLines.push_back(std::string(bake ? "beacon " : "") + expanded + "\r\n");
        schedule.consoleLines.push_back("Decoded line: " + expanded + "\r\n");
    }
    return schedule;
}

std::string firstLines(const std::vector<std::string>& lines, std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count && i < lines.size(); ++i) {
        bytes += lines[i];
    }
    return bytes;
}

// The name the C library gives a signal: "SIGTERM".
std::string signalName(int signal) {
    return std::string("SIG") + ::sigabbrev_np(signal);
}

// The number of schedule lines a stopped run says it handled, from its line on standard
// error; -1 when the line is not there or not of that form.
long linesHandledBeforeStop(const std::string& errors, int signal) {
    const std::regex after("nordfalk: stopped by " + signalName(signal) +
                           " after schedule line ([0-9]+); the lines after it were not "
                           "handled(;.*)\n");
    const std::regex before("nordfalk: stopped by " + signalName(signal) +
                            " before the first schedule line; no entry was handled(;.*)\n");
    std::smatch match;
    if (std::regex_match(errors, match, after)) {
        const long handled = std::stol(match[1].str());
        return match[2].str() == lostPart(minuteOf(at1400), static_cast<std::uint64_t>(handled) + 1)
                   ? handled
                   : -1;
    }
    if (std::regex_match(errors, match, before)) {
        return match[1].str() == lostPart(minuteOf(at1400), 0) ? 0 : -1;
    }
    return -1;
}

RunOptions at1400Options() {
    RunOptions options;
    options.time = at1400;
    return options;
}

TEST(RunSurroundings, ClosedStandardDescriptorsNeverReceiveALineOfTheRun) {
    // Enough lines that the console is handed on many times during the run.
    const FiringSchedule schedule = firingSchedule(2000, 40, "14:00");
    struct Closing {
        std::string redirections;
        bool consoleOpen;
    };
    const Closing closings[] = {{"<&-", true},          {">&-", false},     {"2>&-", true},
                                {"<&- >&-", false},     {"<&- 2>&-", true}, {">&- 2>&-", false},
                                {"<&- >&- 2>&-", false}};
    for (const auto& [closing, consoleOpen] : closings) {
        ScratchDirectory scratch;
        writeBytes(scratch.file("nordfalk.cfg"), schedule.bytes);
        RunOptions options = at1400Options();
        options.limits = "exec " + closing;
        RunResult result = runProgram(NORDFALK_BINARY, scratch.path, options);
        EXPECT_EQ(result.status, 0) << closing;
        EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")),
                  firstLines(schedule.importLines, schedule.importLines.size()))
            << closing;
        EXPECT_EQ(readBytes(scratch.file("nordfalk.cfg")), schedule.bytes) << closing;
        EXPECT_EQ(listDirectory(scratch.path), (Files{"nordfalk.cfg", "nordfalk.imp"})) << closing;
        if (consoleOpen) {
            EXPECT_EQ(result.console, bannerBytes() + firstLines(schedule.consoleLines,
                                                                 schedule.consoleLines.size()))
                << closing;
        }
        // The checker's preview does what the run does, whatever it was started with.
        RunResult preview =
            runProgram(NORDFALK_CHECK_BINARY, scratch.path,
                       RunOptions{at1400, "UTC", options.limits, "--at '1999-01-07 14:00'", ""});
        EXPECT_EQ(preview.status, 0) << closing;
        EXPECT_EQ(listDirectory(scratch.path), (Files{"nordfalk.cfg", "nordfalk.imp"})) << closing;
        if (consoleOpen) {
            EXPECT_NE(
                preview.console.find(firstLines(schedule.importLines, schedule.importLines.size())),
                std::string::npos)
                << closing;
        }
    }
}

TEST(RunSurroundings, AStopSignalEndsTheRunBetweenTwoLinesAndThenEndsItByThatSignal) {
    const FiringSchedule schedule = firingSchedule(30000, 120, "14:00");
    ScratchDirectory scratch;
    ScratchDirectory capture;
    writeBytes(scratch.file("nordfalk.cfg"), schedule.bytes);
    const std::string imp = scratch.file("nordfalk.imp");
    const int console = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(console, 0);

    // The quickest of three whole runs sets the span the signals fall in: a span taken
    // from a run that a busy machine slowed would send many signals after the run's end.
    std::chrono::microseconds span = std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) {
        ::unlink(imp.c_str());
        const auto begun = std::chrono::steady_clock::now();
        ProgramEnd whole = waitForProgram(
            startProgram(NORDFALK_BINARY, scratch.path, at1400Options(), console, capture), 60);
        span = std::min(span, std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - begun));
        ASSERT_TRUE(whole.exited);
        ASSERT_EQ(whole.status, 0);
        ASSERT_EQ(readBytes(imp), firstLines(schedule.importLines, schedule.importLines.size()));
    }

    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::chrono::microseconds::rep> moment(0, span.count());
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    int stoppedMidway = 0;
    constexpr int runs = 60;
    for (int i = 0; i < runs; ++i) {
        const int signal = signals[i % 3];
        ::unlink(imp.c_str());
        StartedProgram started =
            startProgram(NORDFALK_BINARY, scratch.path, at1400Options(), console, capture);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(started.pid, signal);
        ProgramEnd end = waitForProgram(started, 60);
        if (end.exited) {
            // The run was over before the signal came.
            EXPECT_EQ(end.status, 0);
            EXPECT_EQ(readBytes(imp),
                      firstLines(schedule.importLines, schedule.importLines.size()));
            continue;
        }
        EXPECT_EQ(end.signal, signal) << "run " << i;
        if (end.errors.empty()) {
            // Ended before the program could catch the signal: before any file was opened.
            EXPECT_FALSE(exists(imp)) << "run " << i;
            continue;
        }
        const long handled = linesHandledBeforeStop(end.errors, signal);
        ASSERT_GE(handled, 0) << end.errors;
        if (handled == 0) {
            EXPECT_TRUE(!exists(imp) || readBytes(imp).empty()) << "run " << i;
            continue;
        }
        ++stoppedMidway;
        EXPECT_EQ(readBytes(imp),
                  firstLines(schedule.importLines, static_cast<std::size_t>(handled)))
            << "run " << i << ", " << signalName(signal) << " after line " << handled;
    }
    ::close(console);
    // Most signals must have met a run at work, or the test proves little.
    EXPECT_GT(stoppedMidway, runs / 3)
        << "of " << runs << " in a span of " << span.count() << " us";
}

TEST(RunSurroundings, AStopEndsARunWhoseConsoleNobodyReads) {
    const FiringSchedule schedule = firingSchedule(5000, 60, "14:00");
    ScratchDirectory scratch;
    ScratchDirectory capture;
    writeBytes(scratch.file("nordfalk.cfg"), schedule.bytes);
    int console[2];
    ASSERT_EQ(::pipe2(console, O_CLOEXEC), 0);
    StartedProgram started =
        startProgram(NORDFALK_BINARY, scratch.path, at1400Options(), console[1], capture);
    ::close(console[1]);
    // The console lines fill the pipe long before the run is through; then it waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int status = 0;
    ASSERT_EQ(::waitpid(started.pid, &status, WNOHANG), 0) << "the run did not wait";
    ::kill(started.pid, SIGTERM);
    ProgramEnd end = waitForProgram(started, 20);
    ::close(console[0]);
    EXPECT_EQ(end.signal, SIGTERM);
    const long handled = linesHandledBeforeStop(end.errors, SIGTERM);
    ASSERT_GT(handled, 0) << end.errors;
    EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")),
              firstLines(schedule.importLines, static_cast<std::size_t>(handled)));
}

TEST(RunSurroundings, TheDirectorysLockHeldByAnotherProgramIsError70AndLeavesEverythingAsItWas) {
    // flock(1) holds the lock while it runs the program: on the directory, the one lock
    // runs and the mailbox system keep; on a file, a lock that no run takes any more.
    const std::string schedule = "BAKE#XX:XX#eins\r\nSEND#XX:XX#ALL#7#Titel#x\r\n";
    const std::string earlier = "from the last run\r\n";
    const std::string written = "beacon eins\r\nexport -a nf_2.s02 x\r\n";
    for (const char* held : {".", "nordfalk.imp", "nordfalk.cfg", "nf_2.s01", "nf_2.s03"}) {
        ScratchDirectory scratch;
        writeBytes(scratch.file("nordfalk.cfg"), schedule);
        for (const char* name : {"nordfalk.imp", "nf_2.s01", "nf_2.s03"}) {
            writeBytes(scratch.file(name), earlier);
        }
        RunOptions options = at1400Options();
        options.limits = "export LC_ALL=C";
        options.arguments = std::string("-x ") + held + " '" + NORDFALK_BINARY + "'";
        RunResult result = runProgram("/usr/bin/flock", scratch.path, options);
        if (std::string(held) != ".") {
            EXPECT_EQ(result.status, 0) << held << ": " << result.errors;
            EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")).substr(0, written.size()), written);
            EXPECT_EQ(readBytes(scratch.file("nf_2.s01")), "s ALL #7 Titel\r\n") << held;
            continue;
        }
        EXPECT_EQ(result.status, 70);
        EXPECT_EQ(result.console,
                  bannerBytes() + reportBytes("Zugriff nicht gestattet", "0000:0601"));
        EXPECT_EQ(result.errors, "nordfalk: Zugriff nicht gestattet (error 70) before the first "
                                 "schedule line: locking the directory: another program holds a "
                                 "lock on it" +
                                     lostPart(minuteOf(at1400), 0) + "\n");
        for (const char* name : {"nordfalk.imp", "nf_2.s01", "nf_2.s03"}) {
            EXPECT_EQ(readBytes(scratch.file(name)), earlier) << name;
        }
        EXPECT_EQ(listDirectory(scratch.path),
                  (Files{"nf_2.s01", "nf_2.s03", "nordfalk.cfg", "nordfalk.imp"}));
    }
}

TEST(RunSurroundings, TwoRunsAtOnceNeverWriteOneFileTogether) {
    // Two runs of different minutes write different bytes: a file that mixes them shows.
    const FiringSchedule at1400Lines = firingSchedule(20000, 100, "14:00");
    const FiringSchedule at1401Lines = firingSchedule(20000, 100, "14:01");
    const std::string first = firstLines(at1400Lines.importLines, at1400Lines.importLines.size());
    const std::string second = firstLines(at1401Lines.importLines, at1401Lines.importLines.size());
    ScratchDirectory scratch;
    ScratchDirectory captureFirst;
    ScratchDirectory captureSecond;
    writeBytes(scratch.file("nordfalk.cfg"), at1400Lines.bytes);
    const int console = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(console, 0);
    RunOptions later = at1400Options();
    later.time = "1999-01-07 14:01:00.10";
    const std::string refused = "nordfalk: Zugriff nicht gestattet (error 70) before the first "
                                "schedule line: locking the directory: another program holds a "
                                "lock on it";
    int collisions = 0;
    for (int round = 0; round < 8; ++round) {
        ::unlink(scratch.file("nordfalk.imp").c_str());
        StartedProgram a =
            startProgram(NORDFALK_BINARY, scratch.path, at1400Options(), console, captureFirst);
        StartedProgram b =
            startProgram(NORDFALK_BINARY, scratch.path, later, console, captureSecond);
        ProgramEnd endA = waitForProgram(a, 60);
        ProgramEnd endB = waitForProgram(b, 60);
        ASSERT_TRUE(endA.exited && endB.exited);
        const std::string imp = readBytes(scratch.file("nordfalk.imp"));
        if (endA.status == 70) {
            EXPECT_EQ(endA.errors, refused + lostPart(minuteOf(at1400), 0) + "\n");
            EXPECT_EQ(endB.status, 0);
            EXPECT_TRUE(imp == second) << "round " << round << ": " << imp.size() << " bytes";
            ++collisions;
        } else if (endB.status == 70) {
            EXPECT_EQ(endB.errors, refused + lostPart(minuteOf(later.time), 0) + "\n");
            EXPECT_EQ(endA.status, 0);
            EXPECT_TRUE(imp == first) << "round " << round << ": " << imp.size() << " bytes";
            ++collisions;
        } else {
            // One after the other: the file is the later run's, whole.
            EXPECT_EQ(endA.status, 0);
            EXPECT_EQ(endB.status, 0);
            EXPECT_TRUE(imp == first || imp == second) << "round " << round;
        }
    }
    ::close(console);
    EXPECT_GT(collisions, 0) << "the runs never overlapped";
}

TEST(RunSurroundings, RootDoesNotRunInADirectoryThatAnotherAccountOwnsOrCanWrite) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, as CI has";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string nobodyName = nobody->pw_name;
    const uid_t nobodyUid = nobody->pw_uid;
    struct Case {
        uid_t owner;
        mode_t mode;
        std::string because; // empty: the run goes ahead
    };
    const Case cases[] = {
        {nobodyUid, 0755,
         "which belongs to " + nobodyName + "; run it as that account: runuser -u " + nobodyName +
             " -- nordfalk"},
        {0, 0775,
         "where its group can write; run it as the account of the mailbox system: "
         "runuser -u ACCOUNT -- nordfalk"},
        {0, 01777,
         "where every account can write; run it as the account of the mailbox "
         "system: runuser -u ACCOUNT -- nordfalk"},
        {0, 0755, ""},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        const std::string mailbox = scratch.file("mailbox");
        const std::string victim = scratch.file("victim");
        ASSERT_EQ(::mkdir(mailbox.c_str(), 0755), 0);
        writeBytes(mailbox + "/nordfalk.cfg", "BAKE#XX:XX#eins\r\n");
        writeBytes(victim, "a file of the system\r\n");
        // What the account that owns the directory could have left there.
        ASSERT_EQ(::symlink(victim.c_str(), (mailbox + "/nf_1.s01").c_str()), 0);
        ASSERT_EQ(::chown(mailbox.c_str(), c.owner, c.owner == 0 ? 0 : nobody->pw_gid), 0);
        ASSERT_EQ(::chmod(mailbox.c_str(), c.mode), 0);
        RunResult result = runProgram(NORDFALK_BINARY, mailbox, at1400Options());
        if (c.because.empty()) {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(readBytes(mailbox + "/nordfalk.imp"), "beacon eins\r\n");
            continue;
        }
        EXPECT_EQ(result.status, 77) << c.because;
        EXPECT_EQ(result.console, "");
        EXPECT_EQ(result.errors,
                  "nordfalk: not run as root in " + mailbox + ", " + c.because + "\n");
        EXPECT_EQ(listDirectory(mailbox), (Files{"nf_1.s01", "nordfalk.cfg"}));
        EXPECT_EQ(readBytes(victim), "a file of the system\r\n");
    }
}

TEST(RunSurroundings, RootFollowsNoLinkThatAnotherAccountMade) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, as CI has";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string nobodyName = nobody->pw_name;
    // A directory of root's that only root can write, as after "chown root" on a mailbox
    // directory: the links the account left there are still the account's.
    for (const char* place : {"nordfalk.imp", "nordfalk.cfg", "nf_1.s01", "nf_1.s03"}) {
        ScratchDirectory scratch;
        const std::string mailbox = scratch.file("mailbox");
        const std::string victim = scratch.file("victim");
        ASSERT_EQ(::mkdir(mailbox.c_str(), 0755), 0);
        const std::string schedule = "SEND#XX:XX#ALL#7#Titel\r\n";
        if (std::string(place) != "nordfalk.cfg") {
            writeBytes(mailbox + "/nordfalk.cfg", schedule);
        }
        writeBytes(victim, schedule);
        const std::string link = mailbox + "/" + place;
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        const Files before = listDirectory(mailbox);
        RunResult result = runProgram(NORDFALK_BINARY, mailbox, at1400Options());
        EXPECT_EQ(result.status, 77) << place;
        EXPECT_EQ(result.console, "") << place;
        EXPECT_EQ(result.errors, "nordfalk: not run as root in " + mailbox + ": " + place +
                                     " is a link of " + nobodyName + "'s to " + victim +
                                     ", and a root run follows no link of another account; "
                                     "remove it, or run it as that account: runuser -u " +
                                     nobodyName + " -- nordfalk\n");
        EXPECT_EQ(listDirectory(mailbox), before) << place;
        EXPECT_EQ(readBytes(victim), schedule) << place;
        // The same link made by root is followed.
        ASSERT_EQ(::lchown(link.c_str(), 0, 0), 0);
        RunResult allowed = runProgram(NORDFALK_BINARY, mailbox, at1400Options());
        EXPECT_EQ(allowed.status, 0) << place << ": " << allowed.errors;
    }
}

TEST(RunSurroundings, HelpAndVersionThatCannotBeWrittenFail) {
    struct Case {
        std::string program;
        std::string name;
    };
    const Case programs[] = {{NORDFALK_BINARY, "nordfalk"},
                             {NORDFALK_CHECK_BINARY, "nordfalk-check"}};
    ScratchDirectory scratch;
    for (const Case& p : programs) {
        for (const char* option : {"--help", "--version"}) {
            RunOptions options = at1400Options();
            options.arguments = option;
            options.consoleTarget = ">/dev/full";
            RunResult result = runProgram(p.program, scratch.path, options);
            EXPECT_NE(result.status, 0) << p.name << " " << option;
            EXPECT_EQ(result.errors, p.name + ": cannot write to standard output: " +
                                         std::strerror(ENOSPC) + "\n");
        }
    }
    EXPECT_EQ(listDirectory(scratch.path), Files{});
}

} // namespace
} // namespace nordfalk::testing
