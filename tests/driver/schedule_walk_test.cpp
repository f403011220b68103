#include "driver/schedule_walk.hpp"
#include "schedule/word_splitter.hpp"
#include "support/clock_readings.hpp"
#include "support/full_line_path.hpp"
#include "support/line_rules.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <random>

namespace nordfalk {
namespace {

// The cut by the splitter alone: the line copied, split with its gaps shrunk, the first
// word upper-cased, one trailing "#" dropped from the rest.
struct PlainCut {
    std::string firstWord;
    std::string rest;
};

PlainCut plainCut(const std::string& line) {
    PlainCut cut{line, ""};
    splitFirstWord(cut.firstWord, cut.rest);
    upperCase(cut.firstWord);
    if (!cut.rest.empty() && cut.rest.back() == '#') {
        cut.rest.pop_back();
    }
    return cut;
}

// The cut takes a view into the line where the splitter shrinks nothing and copies where
// it does; both ways must give what the splitter gives.
TEST(ScheduleWalk, TheCutAgreesWithTheSplitter) {
    std::mt19937 random(1207);
    const std::string alphabet = "BAKEsend#  @@%Tx\x84";
    int viewed = 0;
    int copied = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string line(random() % 40, 'x');
        for (char& c : line) {
            c = alphabet[random() % alphabet.size()];
        }
        ScheduleEntry entry;
        cutScheduleLine(entry, line);
        const PlainCut plain = plainCut(line);
        ASSERT_EQ(entry.firstWord, plain.firstWord) << line;
        ASSERT_EQ(entry.rest, plain.rest) << line;
        ASSERT_EQ(entry.keyword, keywordOf(plain.firstWord)) << line;
        const bool intoTheLine =
            entry.rest.data() >= line.data() && entry.rest.data() <= line.data() + line.size();
        ++(intoTheLine ? viewed : copied);
    }
    EXPECT_GT(viewed, 2000);
    EXPECT_GT(copied, 2000);
}

// A walk gives every line of the schedule in turn as the line rules cut it, whether taken
// whole or read, across block boundaries; in a run's minute it passes over only lines that
// the full path finds quiet.
TEST(ScheduleWalk, EveryLineInTurnAsTheRulesGiveIt) {
    std::mt19937 random(1408);
    const ClockSnapshot snapshot = testing::snapshotAtMinute(14, 8);
    // Lines that fire, stay quiet or are no entry at all, with texts of every kind and
    // every line end; now and then a Ctrl-Z.
    const std::string starts[] = {"BAKE#XX:XX#", "bake#14:08#", "SEND#13:XX#",
                                  "WALL#03:00#", "# Kommentar", "",
                                  "  @",         "EXEC#14:0"};
    const std::string texts[] = {"text %T ", "  @", std::string(1, '\0'), std::string(300, 'x')};
    const std::string ends[] = {"\r\n", "\r", "\n", "\r\n", "\r\n"};
    int quiet = 0;
    for (int round = 0; round < 60; ++round) {
        std::string bytes;
        const std::size_t size = round % 6 == 0 ? scheduleReadBlock * 3 / 2 : random() % 3000;
        while (bytes.size() < size) {
            bytes += starts[random() % std::size(starts)];
            for (std::size_t i = random() % 4; i > 0; --i) {
                bytes += texts[random() % std::size(texts)];
            }
            bytes += random() % 500 == 0 ? "\x1A" : ends[random() % std::size(ends)];
        }
        const std::vector<std::string> lines = testing::linesByTheRule(bytes).value();
        testing::ScratchDirectory scratch;
        testing::writeBytes(scratch.file("nordfalk.cfg"), bytes);
        for (const bool inARunsMinute : {false, true}) {
            ScheduleWalk walk;
            walk.reader = openScheduleFile(scratch.file("nordfalk.cfg"));
            walk.quietIn = inARunsMinute ? &snapshot : nullptr;
            for (const std::string& line : lines) {
                const NextLine next = lookAtNextLine(walk);
                ASSERT_NE(next, NextLine::end) << "round " << round;
                if (next == NextLine::waiting) {
                    takeLine(walk);
                }
                ASSERT_EQ(walk.lineNumber, static_cast<std::uint64_t>(&line - lines.data() + 1));
                if (next == NextLine::quiet) {
                    ASSERT_TRUE(inARunsMinute);
                    const testing::LineOutcome outcome = testing::fullLinePath(line, snapshot);
                    ASSERT_TRUE(outcome == testing::LineOutcome::ignored ||
                                outcome == testing::LineOutcome::quietEntry)
                        << line;
                    ++quiet;
                    continue;
                }
                const PlainCut plain = plainCut(line);
                ASSERT_EQ(walk.entry.firstWord, plain.firstWord) << "round " << round;
                ASSERT_EQ(walk.entry.rest, plain.rest) << "round " << round;
            }
            EXPECT_EQ(lookAtNextLine(walk), NextLine::end) << "round " << round;
        }
    }
    EXPECT_GT(quiet, 1000);
}

} // namespace
} // namespace nordfalk
