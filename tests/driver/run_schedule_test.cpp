#include "build_config.hpp"
#include "driver/run_schedule.hpp"
#include "support/failing_allocations.hpp"
#include "support/run_binary.hpp"
#include "support/sanitizer.hpp"
#include "support/scratch_directory.hpp"
#include "support/tables.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace nordfalk {
namespace {

using testing::exportPrefix;

// The minute of a ClockReading left as it is made.
const std::string defaultMinute = "1999-01-01 00:00";

struct StarvedRun {
    int status = -1;
    std::string console;
    std::string errors; // standard error
    std::string imported;
};

// How memory runs out for a run in a child process.
struct Starvation {
    // The address space is capped a little above what the child already uses, all the
    // store that is left is taken in small pieces, and this many of them (4 KiB each) are
    // given back before the run starts.
    int freedPieces = -1;
    // Or: every allocation from this one of the run on fails.
    long allocationsBeforeFailure = -1;
};

StarvedRun runWithLittleStore(const std::string& schedule, const Starvation& starvation) {
    testing::ScratchDirectory scratch;
    testing::writeBytes(scratch.file("nordfalk.cfg"), schedule);
    testing::CapturedConsole captured;
    testing::CapturedConsole errors;
    ClockReading reading;
    pid_t child = ::fork();
    if (child == 0) {
        ::setenv("LC_ALL", "C", 1);
        FailureLog log;
        log.fd = errors.console.fd;
        if (starvation.allocationsBeforeFailure >= 0) {
            testing::failAllocationsAfter(starvation.allocationsBeforeFailure);
            ::_exit(runAndReport(reading, captured.console, scratch.path, log).status);
        }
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
        for (int i = 0; i < starvation.freedPieces && !hoard.empty(); ++i) {
            std::free(hoard.back());
            hoard.pop_back();
        }
        ::_exit(runAndReport(reading, captured.console, scratch.path, log).status);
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
    StarvedRun run = runWithLittleStore("BAKE#XX:XX#x\r\n", {.freedPieces = 16});
    EXPECT_EQ(run.status, 14);
    EXPECT_EQ(run.console, banner + error14At("0000:0E01"));
    // The failure line is put together without the store for texts, too.
    EXPECT_EQ(run.errors, "nordfalk: Platz fuer Zeichenkette nicht ausreichend (error 14) "
                          "before the first schedule line: out of memory" +
                              testing::lostPart(defaultMinute, 0) + "\n");
}

// True when `written` is `whole` cut after one of its lines (or empty): nothing of a torn
// line.
bool isWholeLinePrefix(const std::string& written, const std::string& whole) {
    return whole.starts_with(written) && (written.empty() || written.ends_with("\r\n"));
}

// Memory that runs out at any point of a run: the import file keeps every line completed
// before and nothing of the line being built, and the console holds whole lines and then
// the report. Memory runs out at each allocation of the run in turn, so that every point
// is reached whatever the allocator does with the sizes; among them the case the rule is
// about, a failure while the import line of the long BAKE entry is being built, after its
// console line and after the lines of the SEND entry, whose export lines make the file's
// store grow. The long text is the longest that fires, twice as long as those lines
// together, so that its line never fits into the store they left.
TEST(RunSchedule, OutOfMemoryInTheMiddleOfALineLeavesWholeLinesOnly) {
    const std::string longText(expandedTextLimit, 'z');
    constexpr std::size_t fieldCount = 16;
    const std::string field(
        (longText.size() / 2 - fieldCount * (exportPrefix("2").size() + 2)) / fieldCount, 'x');
    std::string fields;
    std::vector<std::string> imported = {"beacon eins"};
    for (std::size_t i = 0; i < fieldCount; ++i) {
        fields += "#" + field;
        imported.push_back(exportPrefix("2") + field);
    }
    for (const char* line :
         {"o copy nf_2.s01+nf_2.s02+nf_2.s03 nf_2.imp", "o del nf_2.s01", "o del nf_2.s02",
          "o del nf_2.s03", "import nf_2.imp", "impdel nordfalk.imp"}) {
        imported.emplace_back(line);
    }
    imported.push_back("beacon " + longText);
    imported.emplace_back("beacon vier");
    std::string wholeImport;
    std::string beforeLongEntry; // the lines of the first two entries
    for (const std::string& line : imported) {
        if (line.starts_with("beacon z")) {
            beforeLongEntry = wholeImport;
        }
        wholeImport += line + "\r\n";
    }
    const std::string decodedUpToLongEntry = banner + "Decoded line: eins\r\nDecoded line: A#1#T" +
                                             fields + "\r\nDecoded line: " + longText + "\r\n";
    const std::string wholeConsole = decodedUpToLongEntry + "Decoded line: vier\r\n";
    const std::string schedule = "BAKE#XX:XX#eins\r\nSEND#XX:XX#A#1#T" + fields +
                                 "\r\nBAKE#XX:XX#" + longText + "\r\nBAKE#XX:XX#vier\r\n";

    int failures = 0;
    int failuresInTheLongImportLine = 0;
    bool completed = false;
    // Far more allocations than a run of four entries makes: only a run that never ends
    // the sweep would reach it.
    constexpr long mostAllocations = 100000;
    for (long allocations = 0; allocations < mostAllocations && !completed; ++allocations) {
        SCOPED_TRACE("allocations before memory runs out: " + std::to_string(allocations));
        StarvedRun run = runWithLittleStore(schedule, {.allocationsBeforeFailure = allocations});
        if (run.status == 0) {
            EXPECT_EQ(run.console, wholeConsole);
            EXPECT_TRUE(run.imported == wholeImport);
            completed = true;
            continue;
        }
        ASSERT_EQ(run.status, 14);
        ++failures;
        int line = 0;
        while (line <= 4 &&
               !run.console.ends_with(error14At("000" + std::to_string(line) + ":0E01"))) {
            ++line;
        }
        ASSERT_LE(line, 4) << "the console does not end with the report: " << run.console;
        EXPECT_EQ(run.errors,
                  "nordfalk: Platz fuer Zeichenkette nicht ausreichend (error 14) " +
                      (line == 0 ? std::string("before the first schedule line")
                                 : "at schedule line " + std::to_string(line)) +
                      ": out of memory" +
                      testing::lostPart(defaultMinute, static_cast<std::uint64_t>(line)) + "\n");
        const std::string console =
            run.console.substr(0, run.console.size() - error14At("0000:0E01").size());
        EXPECT_TRUE(isWholeLinePrefix(console, wholeConsole))
            << "the console ends in: "
            << console.substr(console.size() - std::min<std::size_t>(console.size(), 40));
        EXPECT_TRUE(isWholeLinePrefix(run.imported, wholeImport))
            << "the import file ends in: "
            << run.imported.substr(run.imported.size() -
                                   std::min<std::size_t>(run.imported.size(), 40));
        if (line == 3 && console == decodedUpToLongEntry && run.imported == beforeLongEntry) {
            ++failuresInTheLongImportLine;
        }
    }
    EXPECT_TRUE(completed) << "the run never got through";
    EXPECT_GT(failures, 0);
    EXPECT_GT(failuresInTheLongImportLine, 0)
        << "memory never ran out while the long import line was being built";
}

} // namespace
} // namespace nordfalk
