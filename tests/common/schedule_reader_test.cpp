#include "common/fatal_error.hpp"
#include "common/schedule_reader.hpp"
#include "common/text.hpp"
#include "support/line_rules.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk {
namespace {

using testing::linesByTheRule;
using testing::ScratchDirectory;

std::vector<std::string> linesOf(const std::string& bytes) {
    ScratchDirectory scratch;
    testing::writeBytes(scratch.file("nordfalk.cfg"), bytes);
    ScheduleReader reader = openScheduleFile(scratch.file("nordfalk.cfg"));
    std::vector<std::string> lines;
    std::string line;
    while (readScheduleLine(reader, line)) {
        lines.push_back(line);
    }
    EXPECT_TRUE(line.empty());
    return lines;
}

ErrorCode errorOfOpening(const std::string& path) {
    try {
        (void)openScheduleFile(path);
    } catch (const FatalError& error) {
        EXPECT_EQ(error.place, FailPlace::scheduleOpen);
        return error.code;
    }
    ADD_FAILURE() << "no fatal error raised";
    return ErrorCode::invalidCall;
}

TEST(ScheduleReader, LineEndsNulAndCtrlZ) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string bytes;
        Lines lines;
    };
    const std::string nul(1, '\0');
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"BA" + nul + "KE#x" + nul, {"BAKE#x"}},
        {nul, {""}},
        {"a\r\n\x1A"
         "b\r\nc",
         {"a"}},
        {"ab\x1A"
         "cd\r\nef",
         {"ab"}},
        {"\x1A"
         "a",
         {}},
        {"a\r\n\x1A", {"a"}},
        {"\x84\xFF\t\x1B", {"\x84\xFF\t\x1B"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linesOf(c.bytes), c.lines) << "input of " << c.bytes.size() << " bytes";
    }
}

TEST(ScheduleReader, LineEndsAcrossBlockBoundariesAndLongLines) {
    // The reader works in blocks; put the CR LF pair across a boundary.
    const std::size_t block = scheduleReadBlock;
    std::string bytes;
    while (bytes.size() < block - 1) {
        std::string line(std::min<std::size_t>(1000, block - 3 - bytes.size()), 'x');
        bytes += line + "\r\n";
    }
    std::size_t before = linesOf(bytes).size();
    bytes.resize(block - 1, 'y');
    bytes += "\r\nlast";
    std::vector<std::string> lines = linesOf(bytes);
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines.back(), "last");

    std::string longest(textLimit, 'z');
    EXPECT_EQ(linesOf(longest + "\r\nnext"), (std::vector<std::string>{longest, "next"}));
    try {
        (void)linesOf("ok\r\n" + longest + "z");
        ADD_FAILURE() << "a line past the text limit was read";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.code, ErrorCode::invalidCall);
        EXPECT_EQ(error.place, FailPlace::scheduleLineTooLong);
    }
}

// Bytes that put the first byte of `line` at `offset` of the file: short lines before it
// (or, for an offset of 0 or 1, nothing and a single LF), `line`, its line end, and a last
// line.
std::string placedAt(std::size_t offset, const std::string& line, const std::string& lineEnd) {
    std::string bytes;
    while (bytes.size() < offset) {
        const std::size_t left = offset - bytes.size();
        // A line of at least one byte and its CR LF, or a LF alone for the last byte.
        bytes += left == 1 ? "\n" : std::string(std::min<std::size_t>(left - 2, 999), 'f') + "\r\n";
    }
    return bytes + line + lineEnd + "next";
}

// A line of exactly a text's length, and one byte more, starting around the end of the
// first block: it may lie whole in the block, end on its last byte (its line end, or the
// LF of its CR LF, in the next block), or be joined from two blocks. Read in the run's
// order, each must give what the rule gives: the line at the limit read whole, the one
// past it stopping the read as too long.
TEST(ScheduleReader, LinesAtTheLimitAroundTheEndOfABlock) {
    const std::size_t block = scheduleReadBlock;
    std::vector<std::size_t> offsets;
    for (std::size_t back = 0; back <= 4; ++back) {
        offsets.push_back(block - textLimit - back); // ends on or before the block's end
        offsets.push_back(block - textLimit + back); // runs into the next block
        offsets.push_back(block - back);             // starts in the block's last bytes
    }
    offsets.insert(offsets.end(), {block - textLimit / 2, block + 1, block + 2});
    for (std::size_t length : {textLimit, textLimit + 1}) {
        for (std::size_t offset : offsets) {
            for (const std::string lineEnd : {"\r\n", "\r", "\n", "\x1A"}) {
                const std::string bytes = placedAt(offset, std::string(length, 'L'), lineEnd);
                ASSERT_EQ(bytes.find('L'), offset);
                const std::optional<std::vector<std::string>> expected = linesByTheRule(bytes);
                ASSERT_EQ(expected.has_value(), length == textLimit);
                ScratchDirectory scratch;
                testing::writeBytes(scratch.file("nordfalk.cfg"), bytes);
                ScheduleReader reader = openScheduleFile(scratch.file("nordfalk.cfg"));
                std::vector<std::string> lines;
                std::string what = "a line of " + std::to_string(length) + " bytes at offset " +
                                   std::to_string(offset) + ", ended by byte " +
                                   std::to_string(static_cast<int>(lineEnd.back()));
                try {
                    for (;;) {
                        std::string_view whole;
                        std::string line;
                        if (takeWholeLine(reader, whole)) {
                            line.assign(whole);
                        } else if (atScheduleEnd(reader)) {
                            break;
                        } else {
                            readScheduleLine(reader, line);
                        }
                        lines.push_back(line);
                    }
                    EXPECT_TRUE(expected.has_value()) << what << " was read";
                    EXPECT_EQ(lines, expected.value_or(std::vector<std::string>{})) << what;
                } catch (const FatalError& error) {
                    EXPECT_FALSE(expected.has_value()) << what << " was refused";
                    EXPECT_EQ(error.code, ErrorCode::invalidCall) << what;
                    EXPECT_EQ(error.place, FailPlace::scheduleLineTooLong) << what;
                }
            }
        }
    }
}

// The reader passes over sixteen bytes at a time; stop bytes must be found wherever they
// fall.
TEST(ScheduleReader, AgreesWithThePlainRuleAtEveryOffset) {
    std::mt19937 random(2000);
    const char alphabet[] = {'\r', '\n', '\0', '\t', 'a', 'b', 'c', 'd', '\x1A'};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(random() % 60, 'x');
        for (char& c : bytes) {
            c = alphabet[random() % (round % 2 == 0 ? sizeof alphabet - 1 : sizeof alphabet)];
        }
        ASSERT_EQ(linesOf(bytes), linesByTheRule(bytes).value()) << "round " << round;
    }
}

// The run takes a line as a view where it can and reads it otherwise; line for line that
// must give what the rule gives, across block boundaries and at the length limit.
TEST(ScheduleReader, TakingLinesWholeGivesTheLinesRead) {
    std::mt19937 random(1401);
    std::size_t taken = 0;
    const std::string pieces[] = {"\r\n", "\r",          "\n",    std::string(1, '\0'),
                                  "\t",   "BAKE#XX:XX#", "text ", std::string(300, 'x')};
    for (int round = 0; round < 40; ++round) {
        std::string bytes;
        const std::size_t size = round % 4 == 0 ? scheduleReadBlock * 5 / 2 : random() % 2000;
        while (bytes.size() < size) {
            bytes += pieces[random() % std::size(pieces)];
        }
        if (round % 10 == 1) {
            bytes += std::string(textLimit, 'y') + "\r\n" + std::string(textLimit + 1, 'z');
        }
        if (round % 5 == 2) {
            bytes += "\x1A"
                     "after";
        }
        const std::optional<std::vector<std::string>> expected = linesByTheRule(bytes);
        ScratchDirectory scratch;
        testing::writeBytes(scratch.file("nordfalk.cfg"), bytes);
        ScheduleReader reader = openScheduleFile(scratch.file("nordfalk.cfg"));
        std::vector<std::string> lines;
        bool tooLong = false;
        try {
            // In the run's order: a line is taken whole where it can be, and only when
            // none can is the end looked for and the line read.
            for (;;) {
                std::string_view whole;
                std::string line;
                if (takeWholeLine(reader, whole)) {
                    line.assign(whole);
                    ++taken;
                } else if (atScheduleEnd(reader)) {
                    break;
                } else {
                    readScheduleLine(reader, line);
                }
                lines.push_back(line);
            }
        } catch (const FatalError& error) {
            EXPECT_EQ(error.place, FailPlace::scheduleLineTooLong);
            tooLong = true;
        }
        EXPECT_EQ(tooLong, !expected.has_value()) << "round " << round;
        if (!tooLong && expected) {
            ASSERT_EQ(lines, *expected) << "round " << round;
        }
    }
    EXPECT_GT(taken, 1000u); // the view was taken often enough to have been compared
}

TEST(ScheduleReader, TellsWhereNulsAndACtrlZWere) {
    ScratchDirectory scratch;
    testing::writeBytes(scratch.file("nordfalk.cfg"), std::string("ab\0c\0\r\nd\x1Axyz", 12));
    ScheduleReader reader = openScheduleFile(scratch.file("nordfalk.cfg"));
    std::string line;
    DroppedNuls nuls;
    ASSERT_TRUE(readScheduleLine(reader, line, &nuls));
    EXPECT_EQ(line, "abc");
    EXPECT_EQ(nuls.count, 2u);
    EXPECT_EQ(nuls.firstColumn, 3u);
    EXPECT_EQ(reader.end, ScheduleEnd::notReached);
    ASSERT_TRUE(readScheduleLine(reader, line, &nuls));
    EXPECT_EQ(line, "d");
    EXPECT_EQ(nuls.count, 0u);
    EXPECT_EQ(reader.end, ScheduleEnd::ctrlZ);
    EXPECT_EQ(consumedBytes(reader), 9u); // up to the Ctrl-Z and it
    EXPECT_FALSE(readScheduleLine(reader, line));
}

TEST(ScheduleReader, MissingScheduleAndDirectoryAreRunTimeErrors) {
    ScratchDirectory scratch;
    EXPECT_EQ(errorOfOpening(scratch.file("nordfalk.cfg")), ErrorCode::fileNotFound);
    ASSERT_EQ(::mkdir(scratch.file("dir").c_str(), 0755), 0);
    EXPECT_EQ(errorOfOpening(scratch.file("dir")), ErrorCode::pathAccessError);
    testing::writeBytes(scratch.file("file"), "x");
    EXPECT_EQ(errorOfOpening(scratch.file("file/nordfalk.cfg")), ErrorCode::pathAccessError);
}

TEST(ScheduleReader, NoFreeHandleCountsAsAMissingSchedule) {
    ScratchDirectory scratch;
    testing::writeBytes(scratch.file("nordfalk.cfg"), "x");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    ErrorCode code = errorOfOpening(scratch.file("nordfalk.cfg"));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(code, ErrorCode::fileNotFound);
}

} // namespace
} // namespace nordfalk
