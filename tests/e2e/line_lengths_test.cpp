// End-to-end runs of every keyword in lines of every length from 1 to 40 bytes, around the
// sixteen bytes the run looks at to pass over a quiet line early: lines that fire, lines
// whose slot does not match, lines whose first word is no keyword, and the prefixes of
// each that stop the run. What each run must leave is worked out here from the line rules
// alone, and the console, the exit status and every file are compared byte for byte.
#include "build_config.hpp"
#include "common/fatal_error.hpp"
#include "common/schedule_reader.hpp"
#include "common/text.hpp"
#include "schedule/keywords.hpp"
#include "support/run_binary.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace nordfalk::testing {
namespace {

constexpr std::size_t longestLine = 40;

// The run's minute; the slots below fire in it or miss it by an hour or a minute.
const std::string runTime = "1999-01-07 14:05:00.00";
const std::string firingSlots[] = {"XX:XX#", "xx:05#", "14:XX#", "14:05#"};
const std::string quietSlots[] = {"13:XX#", "XX:06#", "15:05#", "14:5#X"};

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Each run of blanks and "@" shrunk to its first character.
std::string shrunk(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto gap = [&text](std::size_t at) { return text[at] == ' ' || text[at] == '@'; };
        if (!(gap(i) && i > 0 && gap(i - 1))) {
            out += text[i];
        }
    }
    return out;
}

// The part of `text` before its first "#"; `text` keeps what follows it, or becomes empty.
std::string takeField(std::string& text) {
    const std::size_t cut = text.find('#');
    std::string field = text.substr(0, cut);
    text = cut == std::string::npos ? "" : text.substr(cut + 1);
    return field;
}

// What a run leaves: its console, exit status and files.
struct Outcome {
    std::string console = bannerBytes();
    int status = 0;
    std::map<std::string, std::string> files; // every file besides the schedule
};

enum class Fate { ignored, quiet, fires, stops };

// One line by the rules, at the run's minute: the keyword before the first "#", upper-cased,
// the rest after it with its gaps shrunk and one trailing "#" less; a rest shorter than a
// slot stops the run, and an entry fires when its slot names this minute and a text follows.
Fate lineByTheRules(const std::string& line, const Keyword*& keyword, std::string& text) {
    std::string rest;
    std::string word = line;
    if (line.find('#') != std::string::npos) {
        rest = shrunk(line);
        word = takeField(rest);
    }
    if (!rest.empty() && rest.back() == '#') {
        rest.pop_back();
    }
    keyword = nullptr;
    for (const Keyword& k : keywords) {
        if (upper(word) == k.name) {
            keyword = &k;
        }
    }
    if (keyword == nullptr) {
        return Fate::ignored;
    }
    if (rest.size() < 6) {
        return Fate::stops;
    }
    const std::string slot = upper(rest.substr(0, 6));
    const bool matches = slot[2] == ':' && slot[5] == '#' &&
                         (slot.substr(0, 2) == "XX" || slot.substr(0, 2) == "14") &&
                         (slot.substr(3, 2) == "XX" || slot.substr(3, 2) == "05");
    text = rest.substr(6);
    return matches && !text.empty() ? Fate::fires : Fate::quiet;
}

// A whole run over `lines` by the rules. None of the texts holds a placeholder, so each
// fires as it stands.
Outcome runByTheRules(const std::vector<std::string>& lines) {
    Outcome outcome;
    std::string& imported = outcome.files["nordfalk.imp"];
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        const Keyword* keyword = nullptr;
        std::string text;
        const Fate fate = lineByTheRules(lines[i], keyword, text);
        if (fate == Fate::stops) {
            const FatalError error{ErrorCode::invalidCall, FailPlace::timeSlotTooShort, i + 1};
            outcome.console += reportBytes(errorMessage(error.code), errorAddress(error));
            outcome.status = static_cast<int>(error.code);
            break;
        }
        if (fate != Fate::fires) {
            continue;
        }
        outcome.console += "Decoded line: " + text + "\r\n";
        if (keyword->writes == EntryWrites::commandLine) {
            imported += std::string(keyword->importPrefix) + text + "\r\n";
            continue;
        }
        std::string fields = text;
        const std::string first = takeField(fields);
        const std::string second = takeField(fields);
        const std::string third = takeField(fields);
        outcome.files["nf_" + n + ".s01"] = "s " + first + " #" + second + " " + third + "\r\n";
        while (!fields.empty()) {
            imported += "export -a nf_" + n + ".s02 " + takeField(fields) + "\r\n";
        }
        outcome.files["nf_" + n + ".s03"] = crlfLines(
            {"", std::string("Created by NORDFALK V1.0i, ") + NORDFALK_AUTHOR_ADDRESS_TEXT, "nnnn",
             "impdel nf_" + n + ".imp"});
        imported +=
            crlfLines({"o copy nf_" + n + ".s01+nf_" + n + ".s02+nf_" + n + ".s03 nf_" + n + ".imp",
                       "o del nf_" + n + ".s01", "o del nf_" + n + ".s02", "o del nf_" + n + ".s03",
                       "import nf_" + n + ".imp", "impdel nordfalk.imp"});
    }
    return outcome;
}

// `text` repeated or cut to exactly `length` bytes.
std::string ofLength(const std::string& text, std::size_t length) {
    std::string line;
    while (line.size() < length) {
        line += text;
    }
    return line.substr(0, length);
}

// The keyword as a schedule may spell it, a different way for each length.
std::string spelling(const Keyword& keyword, std::size_t length) {
    const std::string name(keyword.name);
    switch (length % 3) {
    case 0:
        return name;
    case 1:
        return lower(name);
    default:
        return lower(name.substr(0, 1)) + name.substr(1);
    }
}

// A first word close to the keyword that is none.
std::string nearMiss(const Keyword& keyword, std::size_t length) {
    const std::string name(keyword.name);
    switch (length % 4) {
    case 0:
        return name + "N";
    case 1:
        return name.substr(0, name.size() - 1);
    case 2:
        return " " + name;
    default:
        return name + "@";
    }
}

// An entry text with runs of blanks and "@" to shrink and, for a message, fields to cut.
std::string entryText(const Keyword& keyword) {
    return keyword.writes == EntryWrites::message ? "ALL#7#Titel  der @ Nachricht#eins##zwei @#"
                                                  : "Es ist  Zeit @ fuer die Bake,  so  oder so ";
}

Outcome run(const std::vector<std::string>& lines) {
    ScratchDirectory scratch;
    std::string schedule;
    for (const std::string& line : lines) {
        schedule += line + "\r\n";
    }
    writeBytes(scratch.file("nordfalk.cfg"), schedule);
    RunOptions options;
    options.time = runTime;
    const RunResult result = runProgram(NORDFALK_BINARY, scratch.path, options);
    Outcome outcome;
    outcome.console = result.console;
    outcome.status = result.status;
    outcome.files.clear();
    for (const std::string& name : listDirectory(scratch.path)) {
        if (name != "nordfalk.cfg") {
            outcome.files[name] = readBytes(scratch.file(name));
        }
    }
    return outcome;
}

void expectSameRun(const Outcome& actual, const Outcome& expected, const std::string& what) {
    EXPECT_EQ(actual.status, expected.status) << what;
    EXPECT_EQ(actual.console, expected.console) << what;
    EXPECT_EQ(actual.files, expected.files) << what;
}

TEST(LineLengths, EveryKeywordInLinesOfEveryLengthUpTo40) {
    for (const Keyword& keyword : keywords) {
        const std::string name(keyword.name);
        // Every length, for an entry that fires, one whose slot misses the minute, and one
        // whose first word is no keyword; each cut to the length, which for the shortest
        // leaves a keyword with too short a rest, or no "#" at all.
        std::vector<std::string> going; // lines after which the run goes on
        std::vector<std::string> stopping;
        std::map<Fate, std::size_t> shortLines; // by fate, lines shorter than sixteen bytes
        for (std::size_t length = 1; length <= longestLine; ++length) {
            const std::string& firing = firingSlots[length % std::size(firingSlots)];
            const std::string& quiet = quietSlots[length % std::size(quietSlots)];
            for (const std::string& start :
                 {spelling(keyword, length) + "#" + firing, spelling(keyword, length) + "#" + quiet,
                  nearMiss(keyword, length) + "#" + firing}) {
                const std::string line = ofLength(start + entryText(keyword), length);
                const Keyword* named = nullptr;
                std::string text;
                const Fate fate = lineByTheRules(line, named, text);
                (fate == Fate::stops ? stopping : going).push_back(line);
                if (length < 16) {
                    ++shortLines[fate];
                }
            }
        }
        // Each way a line can go has been met below sixteen bytes, so the runs below show
        // the early decision on each.
        for (Fate fate : {Fate::ignored, Fate::quiet, Fate::fires, Fate::stops}) {
            EXPECT_GT(shortLines[fate], 0u)
                << name << ": no short line of fate " << static_cast<int>(fate);
        }
        expectSameRun(run(going), runByTheRules(going),
                      name + ": every line that lets the run go on");
        // A line that stops the run does so after every line before it has done its work,
        // and the line after it is never read.
        for (const std::string& stop : stopping) {
            std::vector<std::string> lines = going;
            lines.push_back(stop);
            lines.push_back(name + "#XX:XX#danach");
            expectSameRun(run(lines), runByTheRules(lines), name + ": then " + stop);
        }
    }
}

// A line of exactly a text's length joined from two read blocks is read whole; one of a byte
// more, across the next block's end, stops the run at its own line.
TEST(LineLengths, LinesAtTheLimitAcrossTheReadBlocks) {
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    const auto add = [&lines, &bytes](const std::string& line) {
        lines.push_back(line);
        bytes += line.size() + 2;
    };
    // Comment lines of three bytes or more (with their CR LF) up to `offset`.
    const auto fillUpTo = [&add, &bytes](std::size_t offset) {
        ASSERT_GE(offset, bytes + 3);
        while (bytes < offset) {
            const std::size_t left = offset - bytes;
            const std::size_t size = left > 1002 ? 1000 : left <= 1000 ? left : 500;
            add("#" + std::string(size - 3, 'f'));
        }
    };
    fillUpTo(scheduleReadBlock - textLimit / 2);
    add("#" + std::string(textLimit - 1, 'c'));
    add("BAKE#XX:XX#eins");
    fillUpTo(2 * scheduleReadBlock - textLimit / 3);
    add("#" + std::string(textLimit, 'c'));
    const std::uint64_t tooLong = lines.size();
    add("BAKE#XX:XX#zwei");

    Outcome expected;
    expected.console += "Decoded line: eins\r\n";
    const FatalError error{ErrorCode::invalidCall, FailPlace::scheduleLineTooLong, tooLong};
    expected.console += reportBytes(errorMessage(error.code), errorAddress(error));
    expected.status = static_cast<int>(error.code);
    expected.files["nordfalk.imp"] = "beacon eins\r\n";
    expectSameRun(run(lines), expected, "lines at the limit across the read blocks");
}

} // namespace
} // namespace nordfalk::testing
