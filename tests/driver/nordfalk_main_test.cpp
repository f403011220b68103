// The program from its first allocation on: memory running out at any allocation of a
// start of nordfalk, each in turn, ends it with error 14, its report and its failure line,
// and leaves the import file with whole lines only.
#include "build_config.hpp"
#include "driver/nordfalk_main.hpp"
#include "support/failing_allocations.hpp"
#include "support/run_binary.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nordfalk {
namespace {

struct MainEnd {
    int status = -1;
    std::string console;
    std::string errors;
    std::string imported;
};

// nordfalkMain in a child process in `scratch`, its standard output and error in files,
// with every allocation from the `allocations`-th on failing.
MainEnd runMainStarved(const testing::ScratchDirectory& scratch, long allocations) {
    testing::ScratchDirectory capture;
    ::unlink(scratch.file("nordfalk.imp").c_str());
    pid_t child = ::fork();
    if (child == 0) {
        int out = ::open(capture.file("console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(capture.file("errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
            ::dup2(err, STDERR_FILENO) < 0 || ::chdir(scratch.path.c_str()) != 0) {
            ::_exit(99);
        }
        ::setenv("LC_ALL", "C", 1);
        ::unsetenv("JOURNAL_STREAM");
        char name[] = "nordfalk";
        char* argv[] = {name, nullptr};
        const ClockReading reading;
        testing::failAllocationsAfter(allocations);
        ::_exit(nordfalkMain(1, argv, &reading));
    }
    MainEnd end;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        ADD_FAILURE() << "the starved start did not end by an exit: status " << status;
        return end;
    }
    end.status = WEXITSTATUS(status);
    end.console = testing::readBytes(capture.file("console"));
    end.errors = testing::readBytes(capture.file("errors"));
    if (testing::exists(scratch.file("nordfalk.imp"))) {
        end.imported = testing::readBytes(scratch.file("nordfalk.imp"));
    }
    return end;
}

TEST(NordfalkMain, MemoryRunningOutAtAnyAllocationFromTheFirstIsError14) {
    testing::ScratchDirectory scratch;
    testing::writeBytes(scratch.file("nordfalk.cfg"),
                        "BAKE#XX:XX#eins\r\nSEND#XX:XX#ALL#7#Titel#Zeile\r\nBAKE#XX:XX#drei\r\n");
    const std::string report = "Platz f\x81r Zeichenkette nicht ausreichend in Modul NORDFALK an "
                               "Adresse ";
    const MainEnd whole = runMainStarved(scratch, -1);
    ASSERT_EQ(whole.status, 0) << whole.errors;
    ASSERT_FALSE(whole.imported.empty());
    int failures = 0;
    bool completed = false;
    for (long allocations = 0; allocations < 100000 && !completed; ++allocations) {
        SCOPED_TRACE("allocations before memory runs out: " + std::to_string(allocations));
        const MainEnd end = runMainStarved(scratch, allocations);
        if (end.status == 0) {
            EXPECT_EQ(end.console, whole.console);
            EXPECT_EQ(end.imported, whole.imported);
            completed = true;
            continue;
        }
        ASSERT_EQ(end.status, 14) << end.errors;
        ++failures;
        // The report names the line being handled; the failure line says the same in
        // decimal, with what was lost from it on.
        const std::size_t at = end.console.rfind(report);
        ASSERT_NE(at, std::string::npos) << end.console;
        const std::string address = end.console.substr(at + report.size());
        ASSERT_EQ(address.size(), std::string("LLLL:0E01\r\n").size()) << address;
        EXPECT_EQ(address.substr(4), ":0E01\r\n");
        const std::uint64_t line = std::stoull(address.substr(0, 4), nullptr, 16);
        EXPECT_EQ(end.errors, "nordfalk: Platz fuer Zeichenkette nicht ausreichend (error 14) " +
                                  (line == 0 ? std::string("before the first schedule line")
                                             : "at schedule line " + std::to_string(line)) +
                                  ": out of memory" + testing::lostPart("1999-01-01 00:00", line) +
                                  "\n");
        EXPECT_TRUE(whole.imported.starts_with(end.imported) &&
                    (end.imported.empty() || end.imported.ends_with("\r\n")))
            << end.imported;
    }
    EXPECT_TRUE(completed) << "the start never got through";
    EXPECT_GT(failures, 0);
}

} // namespace
} // namespace nordfalk
