// Every run ends, whatever its schedule is and however little memory it gets: a schedule
// that never ends a line (/dev/zero, a large sparse file of NUL bytes) stops at the bound
// on a line's raw bytes, a stop ends a run that waits on a schedule pipe, and memory that
// runs out anywhere from the first allocation of the process on is error 14 with its line,
// never a crash of the C++ runtime.
#include "common/schedule_reader.hpp"
#include "common/text.hpp"
#include "support/run_binary.hpp"
#include "support/sanitizer.hpp"
#include "support/scratch_directory.hpp"
#include "support/tables.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk::testing {
namespace {

const std::string error5 = "Unzul\x84ssiger Funktionsaufruf";

// The failure line of a line past its limit at schedule line `line`, C locale, at 14:00.
std::string tooLongLine(std::uint64_t line) {
    return "nordfalk: Unzulaessiger Funktionsaufruf (error 5) at schedule line " +
           std::to_string(line) + ": a schedule line longer than " +
           withThousandsSeparators(textLimit) + " characters, or than " +
           withThousandsSeparators(scheduleLineByteLimit) + " bytes with its NUL bytes" +
           lostPart(minuteOf(at1400), line) + "\n";
}

RunOptions at1400C() {
    RunOptions options;
    options.time = at1400;
    options.limits = "export LC_ALL=C";
    return options;
}

// A run on the schedule of `scratch` ends by itself, soon, with error 5 at the bound on its
// first line.
void expectStopAtTheBound(const ScratchDirectory& scratch) {
    ScratchDirectory capture;
    StartedProgram run = startProgram(
        NORDFALK_BINARY, scratch.path, at1400C(),
        ::open(capture.file("console").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644), capture);
    ProgramEnd end = waitForProgram(run, 20);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 5);
    EXPECT_EQ(readBytes(capture.file("console")), bannerBytes() + reportBytes(error5, "0001:0103"));
    EXPECT_EQ(end.errors, tooLongLine(1));
}

TEST(RunEnds, ASchedulePastTheBoundOnRawBytesStopsThereAsALineTooLong) {
    ScratchDirectory scratch;
    {
        ASSERT_EQ(::symlink("/dev/zero", scratch.file("nordfalk.cfg").c_str()), 0);
        expectStopAtTheBound(scratch);
        EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")), "");
        ::unlink(scratch.file("nordfalk.cfg").c_str());
    }
    {
        // A file of 8 GiB that is all NUL bytes, taking no room on the disk.
        const int fd = ::open(scratch.file("nordfalk.cfg").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{8} << 30), 0);
        ::close(fd);
        expectStopAtTheBound(scratch);
        ::unlink(scratch.file("nordfalk.cfg").c_str());
    }
    // The bound itself: a line of exactly that many bytes is read, its NUL bytes dropped;
    // one byte more is too long. The NUL bytes stand at both ends of the text and across
    // the read blocks.
    const std::string entry = "BAKE#XX:XX#a";
    for (std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
        const std::size_t nuls = scheduleLineByteLimit - entry.size() + extra;
        const std::string line =
            std::string(nuls / 2, '\0') + entry + std::string(nuls - nuls / 2, '\0');
        writeBytes(scratch.file("nordfalk.cfg"),
                   "BAKE#XX:XX#eins\r\n" + line + "\r\nBAKE#XX:XX#drei\r\n");
        RunResult result = runProgram(NORDFALK_BINARY, scratch.path, at1400C());
        if (extra == 0) {
            EXPECT_EQ(result.status, 0) << result.errors;
            EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")),
                      "beacon eins\r\nbeacon a\r\nbeacon drei\r\n");
        } else {
            EXPECT_EQ(result.status, 5);
            EXPECT_EQ(result.console,
                      bannerBytes() + "Decoded line: eins\r\n" + reportBytes(error5, "0002:0103"));
            EXPECT_EQ(result.errors, tooLongLine(2));
            EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")), "beacon eins\r\n");
        }
    }
}

TEST(RunEnds, AStopEndsARunThatWaitsInAScheduleOfNulBytes) {
    ScratchDirectory scratch;
    ASSERT_EQ(::mkfifo(scratch.file("nordfalk.cfg").c_str(), 0644), 0);
    ScratchDirectory capture;
    const int console = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    StartedProgram run = startProgram(NORDFALK_BINARY, scratch.path, at1400C(), console, capture);
    // The writer's end: NUL bytes, fewer than the bound, then nothing more for as long as
    // the run lasts.
    const int writer = ::open(scratch.file("nordfalk.cfg").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string nuls(64 * 1024, '\0');
    ASSERT_EQ(::write(writer, nuls.data(), nuls.size()), static_cast<ssize_t>(nuls.size()));
    ::usleep(200 * 1000);
    ::kill(run.pid, SIGTERM);
    ProgramEnd end = waitForProgram(run, 10);
    ::close(writer);
    ::close(console);
    EXPECT_FALSE(end.exited);
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_EQ(end.errors, "nordfalk: stopped by SIGTERM before the first schedule line; no entry "
                          "was handled" +
                              lostPart(minuteOf(at1400), 0) + "\n");
    EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")), "");
}

// The address space of the built program capped at every size from where the system cannot
// even load it to where a run gets through: each start ends with a failure of the loader
// (before any code of the program), with error 14 and its line, or with a good run.
TEST(RunEnds, EveryCapOnTheAddressSpaceEndsTheRunCleanly) {
    if (underAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer reserves address space of its own";
    }
    ScratchDirectory scratch;
    writeBytes(scratch.file("nordfalk.cfg"), "BAKE#XX:XX#eins\r\n");
    ScratchDirectory capture;
    // One shell tries each cap in turn, 4 KiB apart, until a run gets through; each start's
    // cap, status, console and standard error go into files of their own.
    const std::string script = "cd '" + scratch.path +
                               "' || exit 99\nexport LC_ALL=C\nkb=1024\n"
                               "while [ $kb -le 262144 ]; do\n"
                               "  ( ulimit -v $kb; exec '" +
                               std::string(NORDFALK_BINARY) + "' ) >'" + capture.path +
                               "'/out.$kb 2>'" + capture.path +
                               "'/err.$kb\n"
                               "  status=$?\n  echo \"$kb $status\" >>'" +
                               capture.path +
                               "/statuses'\n"
                               "  [ $status = 0 ] && exit 0\n  kb=$((kb + 4))\ndone\nexit 1\n";
    writeBytes(capture.file("scan.sh"), script);
    ASSERT_EQ(std::system(("bash '" + capture.file("scan.sh") + "'").c_str()), 0)
        << "no cap up to 256 MiB let a run through";
    std::ifstream statuses(capture.file("statuses"));
    int kb = 0;
    int status = 0;
    int unloadable = 0;
    int outOfMemory = 0;
    const std::string report = reportBytes("Platz f\x81r Zeichenkette nicht ausreichend", "");
    const std::string lineStart = "nordfalk: Platz fuer Zeichenkette nicht ausreichend (error 14) ";
    while (statuses >> kb >> status) {
        SCOPED_TRACE("ulimit -v " + std::to_string(kb));
        const std::string out = readBytes(capture.file("out." + std::to_string(kb)));
        const std::string err = readBytes(capture.file("err." + std::to_string(kb)));
        if (status == 127 && out.empty()) {
            // The loader's own words, before main: it could not map the program, its
            // libraries or their thread-local store.
            EXPECT_TRUE(err.find("error while loading shared libraries") != std::string::npos ||
                        err == "cannot allocate TLS data structures for initial thread\n")
                << err;
            ++unloadable;
            continue;
        }
        if (status == 0) {
            EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")), "beacon eins\r\n");
            continue;
        }
        ASSERT_EQ(status, 14) << err;
        ++outOfMemory;
        // The report, with whatever line it met, and the failure line that says the same.
        const std::string reportStart = report.substr(0, report.size() - 2);
        EXPECT_NE(out.find(reportStart), std::string::npos) << out;
        EXPECT_TRUE(err.starts_with(lineStart)) << err;
        EXPECT_NE(err.find(": out of memory; lost for good: "), std::string::npos) << err;
        EXPECT_TRUE(err.ends_with("'\n")) << err;
    }
    EXPECT_GT(unloadable, 0) << "the scan did not start low enough";
    EXPECT_GT(outOfMemory, 0) << "no cap made memory run out";
}

} // namespace
} // namespace nordfalk::testing
