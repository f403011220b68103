#include "build_config.hpp"
#include "driver/run_schedule.hpp"
#include "support/sanitizer.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace nordfalk {
namespace {

struct StarvedRun {
    int status = -1;
    std::string console;
    std::string errors; // standard error
    std::string imported;
};

// Memory running out is made real in a child process: its address space is capped a
// little above what it already uses, all the store that is left is taken in small pieces,
// and `freedPieces` of them (4 KiB each) are given back before the run starts.
StarvedRun runWithLittleStore(const std::string& schedule, int freedPieces) {
    testing::ScratchDirectory scratch;
    testing::writeBytes(scratch.file("nordfalk.cfg"), schedule);
    testing::CapturedConsole captured;
    testing::CapturedConsole errors;
    ClockReading reading;
    pid_t child = ::fork();
    if (child == 0) {
        ::setenv("LC_ALL", "C", 1);
        std::vector<void*> hoard;
        hoard.reserve(1 << 16);
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit cap{};
        cap.rlim_cur = cap.rlim_max =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (1 << 20);
        ::setrlimit(RLIMIT_AS, &cap);
        while (hoard.size() < hoard.capacity()) {
            void* piece = std::malloc(4096);
            if (piece == nullptr) {
                break;
            }
            hoard.push_back(piece);
        }
        for (int i = 0; i < freedPieces && !hoard.empty(); ++i) {
            std::free(hoard.back());
            hoard.pop_back();
        }
        FailureLog log;
        log.fd = errors.console.fd;
        ::_exit(runAndReport(reading, captured.console, scratch.path, log));
    }
    StarvedRun run;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        ADD_FAILURE() << "the starved run did not end by itself";
        return run;
    }
    run.status = WEXITSTATUS(status);
    run.console = captured.bytes();
    run.errors = errors.bytes();
    if (testing::exists(scratch.file("nordfalk.imp"))) {
        run.imported = testing::readBytes(scratch.file("nordfalk.imp"));
    }
    return run;
}

const std::string banner =
    "\r\nNordFalk V1.0i von " + std::string(NORDFALK_AUTHOR_ADDRESS_TEXT) + "\r\n\r\n";

std::string error14At(const std::string& address) {
    return "\r\nPlatz f\x81r Zeichenkette nicht ausreichend in Modul NORDFALK an Adresse " +
           address + "\r\n";
}

// 64 KiB left: enough for the banner and the report, not for the run's first large block.
TEST(RunSchedule, OutOfMemoryIsError14) {
    if (testing::underAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer reserves address space of its own";
    }
    StarvedRun run = runWithLittleStore("BAKE#XX:XX#x\r\n", 16);
    EXPECT_EQ(run.status, 14);
    EXPECT_EQ(run.console, banner + error14At("0000:0E01"));
    // The failure line is put together without the store for texts, too.
    EXPECT_EQ(run.errors, "nordfalk: Platz fuer Zeichenkette nicht ausreichend (error 14) "
                          "before the first schedule line: out of memory\n");
}

// Memory that runs out while the import line of an entry is being built: the import file
// keeps every line of the entries before, and nothing of that line. The SEND entry fills
// the file's buffer with its export lines, so that the long BAKE line is the one that
// needs more store than is left, after its console line has had its own.
TEST(RunSchedule, OutOfMemoryInTheMiddleOfALineLeavesWholeLinesOnly) {
    if (testing::underAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer reserves address space of its own";
    }
    std::string fields;
    std::vector<std::string> imported = {"beacon eins"};
    for (int i = 0; i < 2000; ++i) {
        fields += "#x";
        imported.push_back("export -a nf_2.s02 x");
    }
    for (const char* line :
         {"o copy nf_2.s01+nf_2.s02+nf_2.s03 nf_2.imp", "o del nf_2.s01", "o del nf_2.s02",
          "o del nf_2.s03", "import nf_2.imp", "impdel nordfalk.imp"}) {
        imported.emplace_back(line);
    }
    const std::string longText(25000, 'z');
    StarvedRun run =
        runWithLittleStore("BAKE#XX:XX#eins\r\nSEND#XX:XX#A#1#T" + fields + "\r\nBAKE#XX:XX#" +
                               longText + "\r\nBAKE#XX:XX#vier\r\n",
                           96);
    EXPECT_EQ(run.status, 14);
    EXPECT_EQ(run.console, banner + "Decoded line: eins\r\nDecoded line: A#1#T" + fields +
                               "\r\nDecoded line: " + longText + "\r\n" + error14At("0003:0E01"));
    EXPECT_EQ(run.errors, "nordfalk: Platz fuer Zeichenkette nicht ausreichend (error 14) at "
                          "schedule line 3: out of memory\n");
    std::string expected;
    for (const std::string& line : imported) {
        expected += line + "\r\n";
    }
    EXPECT_EQ(run.imported.size(), expected.size());
    EXPECT_TRUE(run.imported == expected)
        << "the import file ends in: " << run.imported.substr(run.imported.size() - 40);
}

} // namespace
} // namespace nordfalk
