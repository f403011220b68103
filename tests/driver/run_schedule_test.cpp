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

// Memory running out is made real in a child process: its address space is capped just
// above what it already uses, so the run's first large block cannot be had.
TEST(RunSchedule, OutOfMemoryIsError14) {
    if (testing::underAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer reserves address space of its own";
    }
    testing::ScratchDirectory scratch;
    testing::writeBytes(scratch.file("nordfalk.cfg"), "BAKE#XX:XX#x\r\n");
    testing::CapturedConsole captured;
    testing::CapturedConsole errors;
    ClockReading reading;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("LC_ALL", "C", 1);
        // Cap the address space a little above what is in use, take all the store that is
        // left in small pieces, then give 64 KiB back: enough for the banner and the
        // report, not for the run's first large block.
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
        for (int i = 0; i < 16 && !hoard.empty(); ++i) {
            std::free(hoard.back());
            hoard.pop_back();
        }
        FailureLog log;
        log.fd = errors.console.fd;
        ::_exit(runAndReport(reading, captured.console, scratch.path, log));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 14);
    EXPECT_EQ(captured.bytes(),
              "\r\nNordFalk V1.0i von " + std::string(NORDFALK_AUTHOR_ADDRESS_TEXT) +
                  "\r\n\r\n\r\nPlatz f\x81r Zeichenkette nicht ausreichend in Modul NORDFALK "
                  "an Adresse 0000:0E01\r\n");
    // The failure line is put together without the store for texts, too.
    EXPECT_EQ(errors.bytes(), "nordfalk: Platz fuer Zeichenkette nicht ausreichend (error 14) at "
                              "schedule line 0: out of memory\n");
}

} // namespace
} // namespace nordfalk
