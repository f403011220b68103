#include "driver/quiet_line.hpp"
#include "support/clock_readings.hpp"
#include "support/full_line_path.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace nordfalk {
namespace {

using testing::fullLinePath;
using testing::LineOutcome;

TEST(QuietLine, DecidesOnlyWhatItsFirstBytesShow) {
    const ClockSnapshot at1405 = testing::snapshotAtMinute(14, 5);
    struct Case {
        std::string line;
        bool quiet;
    };
    const Case cases[] = {
        {"# Bakenplan der Mailbox, Abschnitt 1", true},
        {"BAKE#13:05#Es ist %T Uhr am %D", true},
        {"bake#xx:06#Es ist %T Uhr am %D", true},
        {"BAKEN#14:05#Es ist %T Uhr am %D", true},
        {"BAK#14:05#Es ist %T Uhr am %D, %N", true},
        {"Kommentarzeile ohne Trenner", true},
        {"BAKE#14:05#Es ist %T Uhr am %D", false}, // fires
        {"BAKE#XX:XX#Es ist %T Uhr am %D", false}, // fires
        {"BAKE #14:05#Es ist %T Uhr am %D", true}, // a gap: no keyword
        {"BAKE#13 05#Es ist %T Uhr am %D", false}, // a gap in the slot
        {"@BAKE#14:05#Es ist %T Uhr am %D", true},
        {"BAKE#14  :05#Es ist %T Uhr am %D", false}, // shrunk, the slot matches
        {"BAKE#13:05#", false},                      // short: may stop the run
        {"BAKE#1  @  @  @  @", false},               // shrunk, the rest is too short: stops the run
        {"bake", false},
        // Shorter than the bytes looked at: decided from what there is.
        {"", true},
        {"#", true},
        {"# Kommentar", true},
        {"Kommentar", true},
        {"bak", true},
        {"BAKEN", true},
        {"BAKE", false},         // no "#": the rest is empty, which stops the run
        {"BAKE#13:05#", false},  // the rest without its last "#" is too short
        {"BAKE#13:05#x", true},  // a whole slot and a character more
        {"BAKE#13:05##", true},  // a "#" less still leaves the slot
        {"BAKE#14:05#x", false}, // fires
        {"BAK#14:05#x", true},   // no keyword: ignored
        {"BAKE#13:0", false},    // too short for a slot
        {"BAKE# 3:05#x", false}, // a gap in the slot
        {"SEND@#13:05#", true},  // a gap in the word
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isQuietLine(c.line, at1405), c.quiet) << c.line;
    }
}

// Every keyword in upper, lower and mixed case.
std::vector<std::string> keywordSpellings() {
    std::vector<std::string> words;
    for (const Keyword& keyword : keywords) {
        std::string lower(keyword.name);
        std::string mixed(keyword.name);
        for (std::size_t i = 0; i < lower.size(); ++i) {
            lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
            mixed[i] = i % 2 == 0 ? mixed[i] : lower[i];
        }
        words.insert(words.end(), {std::string(keyword.name), lower, mixed});
    }
    return words;
}

// First words that come close to a keyword: a letter short, a letter more, a letter
// changed, a gap inside, before or after it; and the shortest words of all.
std::vector<std::string> nearMisses() {
    std::vector<std::string> words = {"", "#", " ", "@"};
    for (const Keyword& keyword : keywords) {
        const std::string name(keyword.name);
        std::string changed = name;
        changed.back() = changed.back() == 'X' ? 'Y' : 'X';
        const std::size_t middle = name.size() / 2;
        words.insert(words.end(), {name.substr(0, name.size() - 1), name + "N", name + name.back(),
                                   changed, name.substr(0, middle) + " " + name.substr(middle),
                                   name.substr(0, middle) + "@" + name.substr(middle + 1),
                                   name + " ", "@" + name, " " + name});
    }
    return words;
}

// The early decision against the full path, on random lines: a first word, a "#", a slot
// and a text, each made of the characters that matter there (keywords and words close to
// them, digits, wildcards, gaps, "#", ":") and now and then left out. A line decided quiet
// must be one the full path ignores or finds quiet, never one that fires or stops the run.
TEST(QuietLine, AgreesWithTheFullPathOnRandomLines) {
    std::mt19937 random(1405);
    const ClockSnapshot snapshots[] = {
        testing::snapshotAtMinute(13, 5), testing::snapshotAtMinute(14, 5),
        testing::snapshotAtMinute(14, 6), testing::snapshotAtMinute(0, 0)};
    const std::vector<std::string> spellings = keywordSpellings();
    const std::vector<std::string> misses = nearMisses();
    const std::string slotCharacters = "0145:#Xx @a";
    const std::string textCharacters = "#  @%Ta\x84";
    const std::string gapCharacters = " @";
    const auto pick = [&random](const std::string& from) { return from[random() % from.size()]; };
    int ignored = 0;
    int quietEntries = 0;
    int undecided = 0;
    int shortIgnored = 0;
    int shortQuietEntries = 0;
    for (std::size_t round = 0; round < 100000; ++round) {
        const ClockSnapshot& snapshot = snapshots[round % std::size(snapshots)];
        const std::vector<std::string>& words = random() % 2 == 0 ? spellings : misses;
        std::string line = words[random() % words.size()];
        if (random() % 8 != 0) {
            line += '#';
        }
        // A slot: mostly of the right shape, each character now and then another one.
        std::string slot = random() % 2 == 0 ? "XX:XX#" : snapshot.hourText + ":" + "06#";
        for (char& c : slot) {
            if (random() % 6 == 0) {
                c = pick(slotCharacters);
            }
        }
        line += slot.substr(0, random() % 8);
        // Now and then only gaps, which the splitter may shrink to a rest too short for a
        // slot.
        const std::string& text = random() % 4 == 0 ? gapCharacters : textCharacters;
        for (std::size_t i = random() % 20; i > 0; --i) {
            line += pick(text);
        }
        const LineOutcome outcome = fullLinePath(line, snapshot);
        const bool shortLine = line.size() < 16;
        if (!isQuietLine(line, snapshot)) {
            ++undecided;
            continue;
        }
        ASSERT_TRUE(outcome == LineOutcome::ignored || outcome == LineOutcome::quietEntry)
            << "decided quiet, but the full path gives " << static_cast<int>(outcome) << ": "
            << line;
        ++(outcome == LineOutcome::ignored ? ignored : quietEntries);
        if (shortLine) {
            ++(outcome == LineOutcome::ignored ? shortIgnored : shortQuietEntries);
        }
    }
    // Each way of deciding has been taken often, on lines shorter than the bytes looked at
    // too, and so has the full path: the comparison above has said something about all of
    // them.
    EXPECT_GT(ignored, 5000);
    EXPECT_GT(quietEntries, 5000);
    EXPECT_GT(undecided, 5000);
    EXPECT_GT(shortIgnored, 2000);
    EXPECT_GT(shortQuietEntries, 1000);
}

} // namespace
} // namespace nordfalk
