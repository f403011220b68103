// What a mailbox system can find of a run, whatever happens to it: a stop while it waits
// for a pipe, SIGKILL at any moment, a power loss, a reader beside it that follows the
// rule of the README (flock on the directory). The promise: nothing of a run, or whole
// entries of it, a SEND block only with its pieces whole, never a torn line.
#include "build_config.hpp"
#include "common/write_buffer.hpp"
#include "support/durability_checks.hpp"
#include "support/run_binary.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <pwd.h>
#include <random>
#include <regex>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace nordfalk::testing {
namespace {

using Files = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

RunOptions optionsAt(const std::string& minute) {
    RunOptions options;
    options.time = "1999-01-07 " + minute + ":00.10";
    return options;
}

// The line a stopped run writes, for `handled` lines.
std::string stopLine(const std::string& signal, long handled) {
    const std::string lost =
        lostPart(minuteOf(at1400), static_cast<std::uint64_t>(handled) + 1) + "\n";
    return handled == 0
               ? "nordfalk: stopped by " + signal +
                     " before the first schedule line; no entry was handled" + lost
               : "nordfalk: stopped by " + signal + " after schedule line " +
                     std::to_string(handled) + "; the lines after it were not handled" + lost;
}

// Whether `pid` is asleep in the kernel, waiting: its state in /proc is S.
bool waiting(pid_t pid) {
    const std::optional<std::string> stat = bytesIfThere("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) {
        return false;
    }
    const std::size_t close = stat->rfind(')');
    return close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] == 'S';
}

TEST(RunDurability, AStopEndsARunThatWaitsForAPipe) {
    struct Case {
        const char* fifo;       // the place that is a pipe
        bool readerStalls;      // a reader opens it and never reads; else there is none
        long handled;           // the lines handled whole before the wait
        const char* importFile; // what nordfalk.imp holds afterwards
    };
    const EntrySchedule big = entrySchedule(3000, false);
    const std::string small = "BAKE#XX:XX#eins\r\nSEND#XX:XX#A#1#T#x\r\n";
    const Case cases[] = {
        {"nordfalk.imp", false, 0, nullptr},
        {"nf_2.s01", false, 1, "beacon eins\r\n"},
        {"nf_2.s03", false, 1, "beacon eins\r\n"},
        {"nordfalk.imp", true, -1, nullptr},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        ScratchDirectory capture;
        writeBytes(scratch.file("nordfalk.cfg"), c.readerStalls ? big.bytes : small);
        ASSERT_EQ(::mkfifo(scratch.file(c.fifo).c_str(), 0644), 0);
        int reader = -1;
        if (c.readerStalls) {
            reader = ::open(scratch.file(c.fifo).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
        }
        const int console = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        StartedProgram started =
            startProgram(NORDFALK_BINARY, scratch.path, optionsAt("14:00"), console, capture);
        ::close(console);
        const auto begun = Clock::now();
        while (!waiting(started.pid) && Clock::now() - begun < std::chrono::seconds(10)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        int status = 0;
        ASSERT_EQ(::waitpid(started.pid, &status, WNOHANG), 0) << c.fifo << ": did not wait";
        const auto signalled = Clock::now();
        ::kill(started.pid, SIGTERM);
        ProgramEnd end = waitForProgram(started, 10);
        EXPECT_LT(Clock::now() - signalled, std::chrono::seconds(1)) << c.fifo;
        EXPECT_EQ(end.signal, SIGTERM) << c.fifo << ": " << end.errors;
        if (c.readerStalls) {
            // The pipe took what fitted; the run says how far it got.
            const std::regex line("nordfalk: stopped by SIGTERM after schedule line [0-9]+; the "
                                  "lines after it were not handled; lost for good: the entries "
                                  "of 1999-01-07 14:00 from schedule line [0-9]+ on; what they "
                                  "would have written: nordfalk-check --at '1999-01-07 "
                                  "14:00'\n");
            EXPECT_TRUE(std::regex_match(end.errors, line)) << end.errors;
            std::string taken(1 << 20, '\0');
            const ssize_t n = ::read(reader, taken.data(), taken.size());
            ASSERT_GT(n, 0);
            taken.resize(static_cast<std::size_t>(n));
            const std::string all = wholeImport(big.byMinute.at("14:00"));
            EXPECT_EQ(all.substr(0, taken.size()), taken);
            ::close(reader);
        } else {
            EXPECT_EQ(end.errors, stopLine("SIGTERM", c.handled)) << c.fifo;
        }
        if (c.importFile != nullptr) {
            EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")), c.importFile) << c.fifo;
        }
        // Nothing of the run is left that the next run would not clear: it goes through.
        ASSERT_EQ(::unlink(scratch.file(c.fifo).c_str()), 0);
        writeBytes(scratch.file("nordfalk.cfg"), small);
        RunResult next = runProgram(NORDFALK_BINARY, scratch.path, optionsAt("14:00"));
        EXPECT_EQ(next.status, 0) << c.fifo << ": " << next.errors;
        EXPECT_EQ(listDirectory(scratch.path),
                  (Files{"nf_2.s01", "nf_2.s03", "nordfalk.cfg", "nordfalk.imp"}))
            << c.fifo;
    }
}

// A pipe's reader that goes away in the middle of a write leaves part of a line in the
// pipe, which nothing can take back: the failure line says so.
TEST(RunDurability, ALineCutInAPipeIsSaidInTheFailureLine) {
    ScratchDirectory scratch;
    ScratchDirectory capture;
    // EXEC lines of 1,000 bytes and CR LF: the first block handed on ends at the first
    // line end at or past a block, and the pipe takes less than that.
    const std::size_t lineBytes = 1002;
    const std::size_t linesInFirstBlock = (writeBlock + lineBytes - 1) / lineBytes;
    std::string schedule;
    for (int i = 0; i < 200; ++i) {
        schedule += "EXEC#XX:XX#" + std::string(lineBytes - 2, 'e') + "\r\n";
    }
    writeBytes(scratch.file("nordfalk.cfg"), schedule);
    ASSERT_EQ(::mkfifo(scratch.file("nordfalk.imp").c_str(), 0644), 0);
    const int reader = ::open(scratch.file("nordfalk.imp").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int pipeSize = ::fcntl(reader, F_GETPIPE_SZ);
    ASSERT_GT(pipeSize, 0);
    ASSERT_NE(static_cast<std::size_t>(pipeSize) % lineBytes, 0u);
    ASSERT_LT(static_cast<std::size_t>(pipeSize), linesInFirstBlock * lineBytes);
    const int console = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    StartedProgram started =
        startProgram(NORDFALK_BINARY, scratch.path, optionsAt("14:00"), console, capture);
    ::close(console);
    int queued = 0;
    const auto begun = Clock::now();
    while ((::ioctl(reader, FIONREAD, &queued) != 0 || queued < pipeSize) &&
           Clock::now() - begun < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(queued, pipeSize);
    ::close(reader);
    ProgramEnd end = waitForProgram(started, 10);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 75);
    EXPECT_EQ(end.errors, "nordfalk: Pfad-/Datei-Zugriffsfehler (error 75) at schedule line " +
                              std::to_string(linesInFirstBlock) +
                              ": writing or closing nordfalk.imp: " + std::strerror(EPIPE) +
                              "; the last line written there is cut and could not be taken "
                              "back" +
                              lostPart(minuteOf(at1400), linesInFirstBlock) + "\n");
}

// A file replaced by a rename keeps its mode, and its owner and group where the run may
// give them (a root run may give any).
TEST(RunDurability, AReplacedFileKeepsItsOwnerGroupAndMode) {
    ScratchDirectory scratch;
    writeBytes(scratch.file("nordfalk.cfg"), "BAKE#XX:XX#eins\r\nSEND#XX:XX#A#1#T\r\n");
    struct Place {
        const char* name;
        mode_t mode;
    };
    const Place places[] = {{"nordfalk.imp", 0640}, {"nf_2.s01", 0600}, {"nf_2.s03", 0604}};
    const passwd* nobody = ::getpwnam("nobody");
    const bool root = ::geteuid() == 0 && nobody != nullptr;
    const uid_t owner = root ? nobody->pw_uid : ::geteuid();
    const gid_t group = root ? nobody->pw_gid : ::getegid();
    for (const Place& place : places) {
        writeBytes(scratch.file(place.name), "from the last run\r\n");
        ASSERT_EQ(::chmod(scratch.file(place.name).c_str(), place.mode), 0);
        ASSERT_EQ(::chown(scratch.file(place.name).c_str(), owner, group), 0);
    }
    RunResult result = runProgram(NORDFALK_BINARY, scratch.path, optionsAt("14:00"));
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(readBytes(scratch.file("nf_2.s01")), "s A #1 T\r\n");
    for (const Place& place : places) {
        struct stat status {};
        ASSERT_EQ(::lstat(scratch.file(place.name).c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode)) << place.name;
        EXPECT_EQ(status.st_mode & 07777, place.mode) << place.name;
        EXPECT_EQ(status.st_uid, owner) << place.name;
        EXPECT_EQ(status.st_gid, group) << place.name;
    }
}

// Kills a run of `schedule` at random moments `kills` times, alternating the minute, and
// checks the promise after each; a run that was through must have left its whole files.
void killAtRandom(const EntrySchedule& schedule, int kills, unsigned seed) {
    ScratchDirectory scratch;
    writeBytes(scratch.file("nordfalk.cfg"), schedule.bytes);
    const int console = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(console, 0);
    ScratchDirectory capture;
    // The quickest of three whole runs sets the span the kills fall in.
    auto span = std::chrono::microseconds(std::chrono::hours(1));
    for (int i = 0; i < 3; ++i) {
        const auto begun = Clock::now();
        ProgramEnd whole = waitForProgram(
            startProgram(NORDFALK_BINARY, scratch.path, optionsAt("14:00"), console, capture), 60);
        span = std::min(
            span, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begun));
        ASSERT_TRUE(whole.exited && whole.status == 0) << whole.errors;
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::chrono::microseconds::rep> moment(0, span.count() * 11 / 10);
    int cutShort = 0;
    int emptyOrEarlier = 0;
    for (int i = 0; i < kills; ++i) {
        const std::string minute = i % 2 == 0 ? "14:01" : "14:00";
        StartedProgram started =
            startProgram(NORDFALK_BINARY, scratch.path, optionsAt(minute), console, capture);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(started.pid, SIGKILL);
        ProgramEnd end = waitForProgram(started, 60);
        const std::string broken = promiseBroken(scratch.path, schedule);
        ASSERT_EQ(broken, "") << "kill " << i << " of a run at " << minute;
        if (end.exited) {
            ASSERT_EQ(end.status, 0) << end.errors;
            ASSERT_EQ(bytesIfThere(scratch.file("nordfalk.imp")),
                      wholeImport(schedule.byMinute.at(minute)));
            continue;
        }
        ++cutShort;
        if (bytesIfThere(scratch.file("nordfalk.imp")) !=
            wholeImport(schedule.byMinute.at(minute))) {
            ++emptyOrEarlier;
        }
    }
    ::close(console);
    // Most kills must have met a run at work, or the test proves little.
    EXPECT_GT(cutShort, kills / 2) << "in a span of " << span.count() << " us";
    EXPECT_GT(emptyOrEarlier, kills / 4);
    // The next run clears what the killed ones left and writes its files whole.
    RunResult next = runProgram(NORDFALK_BINARY, scratch.path, optionsAt("14:00"));
    EXPECT_EQ(next.status, 0) << next.errors;
    EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")), wholeImport(schedule.byMinute.at("14:00")));
    for (const std::string& name : listDirectory(scratch.path)) {
        EXPECT_FALSE(name.starts_with(".nordfalk-run-")) << name;
    }
}

TEST(RunDurability, SigkillAtAnyMomentLeavesNothingHalfDone) {
    killAtRandom(entrySchedule(20000, false), 200, 20261225);
    killAtRandom(entrySchedule(450, true), 150, 20261226);
}

// A reader that follows the rule (flock on the directory, then read) beside runs that
// start every few milliseconds, of two minutes in turn: under the lock every file is whole
// and stays as it is while it is read.
TEST(RunDurability, AReaderUnderTheDirectorysLockNeverSeesAPartialOrChangingFile) {
    const EntrySchedule schedule = entrySchedule(300, true);
    ScratchDirectory scratch;
    writeBytes(scratch.file("nordfalk.cfg"), schedule.bytes);
    std::atomic<bool> done = false;
    std::atomic<int> reads = 0;
    std::atomic<int> wholeReads = 0;
    std::string failure;
    std::thread reader([&] {
        while (!done) {
            const int dir = ::open(scratch.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0 || ::flock(dir, LOCK_EX) != 0) {
                failure = "cannot take the lock";
                return;
            }
            std::size_t entries = 0;
            const std::optional<std::string> before = bytesIfThere(scratch.file("nordfalk.imp"));
            std::string broken = promiseBroken(scratch.path, schedule, &entries);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (broken.empty() && bytesIfThere(scratch.file("nordfalk.imp")) != before) {
                broken = "nordfalk.imp changed while the lock was held";
            }
            ::close(dir);
            ++reads;
            if (!broken.empty()) {
                failure = broken;
                return;
            }
            if (entries == schedule.byMinute.at("14:00").size()) {
                ++wholeReads;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    int refused = 0;
    int good = 0;
    // As many runs as it takes for both sides to have met often, however slow the build
    // (a sanitizer's runs hold the directory longer, and the reader is refused more).
    for (int i = 0; failure.empty() && (i < 150 || good <= 40 || wholeReads <= 25) && i < 3000;
         ++i) {
        RunResult run =
            runProgram(NORDFALK_BINARY, scratch.path, optionsAt(i % 2 == 0 ? "14:00" : "14:01"));
        if (run.status == 70) {
            ++refused;
        } else {
            ASSERT_EQ(run.status, 0) << run.errors;
            ++good;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    done = true;
    reader.join();
    EXPECT_EQ(failure, "");
    EXPECT_GT(good, 20);
    EXPECT_GT(wholeReads.load(), 20) << reads << " reads, " << refused << " runs refused";
}

} // namespace
} // namespace nordfalk::testing
