// nordfalk-edit cuts a schedule into lines as a run reads it: proven equal to the run's
// own reader on the bytes that matter for line ends, and exact about what an editor loses.
#include "common/schedule_reader.hpp"
#include "edit/schedule_lines.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <random>

namespace nordfalk::testing {
namespace {

std::vector<std::string> linesOfTheRun(const std::string& path) {
    ScheduleReader reader = openScheduleFile(path);
    std::vector<std::string> lines;
    for (std::string line; readScheduleLine(reader, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(ScheduleLines, AgreeWithTheRunsReaderOnEveryMixOfLineEnds) {
    ScratchDirectory scratch;
    const std::string path = scratch.file("nordfalk.cfg");
    // Mostly line ends, NUL and Ctrl-Z, so that every pair and triple of them comes up.
    const std::string alphabet = std::string("\r\n\r\n\0\x1A"
                                             "aB#",
                                             9);
    std::mt19937 random(24);
    for (int round = 0; round < 1000; ++round) {
        std::string bytes;
        const std::size_t size = random() % 24;
        for (std::size_t i = 0; i < size; ++i) {
            bytes += alphabet[random() % alphabet.size()];
        }
        writeBytes(path, bytes);
        const ScheduleLines read = readScheduleLines(bytes);
        ASSERT_EQ(read.lines, linesOfTheRun(path)) << ::testing::PrintToString(bytes);
        // Written back, the lines read the same, and only the line ends may differ; but for
        // an empty last line without a line end (its bytes were NULs), which no file can
        // hold and which, ignored with nothing after it, changes nothing.
        writeBytes(path, scheduleBytes(read.lines, read.lastLineEnded));
        std::vector<std::string> kept = read.lines;
        if (!read.lastLineEnded && kept.back().empty()) {
            kept.pop_back();
        }
        ASSERT_EQ(linesOfTheRun(path), kept) << ::testing::PrintToString(bytes);
    }
}

TEST(ScheduleLines, SayWhatAnEditorCouldNotGiveBack) {
    const char bytes[] = "a\0b\rc\r\nd\ne\0\0\x1A"
                         "xyz";
    const ScheduleLines read = readScheduleLines(std::string(bytes, sizeof bytes - 1));
    EXPECT_EQ(read.lines, (std::vector<std::string>{"ab", "c", "d", "e"}));
    EXPECT_EQ(read.nulBytes, 3u);
    EXPECT_EQ(read.nulLines, (std::vector<std::uint64_t>{1, 4}));
    EXPECT_EQ(read.loneCrLines, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(read.bytesAfterCtrlZ, 3u);
    EXPECT_FALSE(read.lastLineEnded);
    EXPECT_TRUE(readScheduleLines("").lastLineEnded);
    EXPECT_TRUE(readScheduleLines("a\r\n").lastLineEnded);
    EXPECT_EQ(scheduleBytes({"a", "b"}, true), "a\r\nb\r\n");
    EXPECT_EQ(scheduleBytes({"a", "b"}, false), "a\r\nb");
}

} // namespace
} // namespace nordfalk::testing
