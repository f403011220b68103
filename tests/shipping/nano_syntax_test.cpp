// The nano syntax for nordfalk.cfg, applied as nano applies it: each rule in file order
// paints every match of its POSIX extended expression, later rules over earlier ones. The
// keywords, the placeholder letters, the slots that never match and the too-short rule are
// taken from the program's own tables and code, so a keyword added there and not here
// fails this test.
#include "calendar/placeholders.hpp"
#include "check/slot_words.hpp"
#include "driver/schedule_walk.hpp"
#include "schedule/keywords.hpp"
#include "schedule/time_slot.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <regex.h>
#include <sstream>

namespace nordfalk::testing {
namespace {

// One color or icolor line of the nanorc. The colour is kept exactly as written there, so the
// tests compare colours as plain strings.
struct Rule {
    std::string colour;
    std::string expression;
    bool ignoreCase = false;
};

// Reads the nanorc line by line and keeps the file's order, which colourAt needs because later
// rules paint over earlier ones. Lines that start with neither "color " nor "icolor " are skipped.
std::vector<Rule> rules() {
    std::istringstream in(readBytes(std::string(NORDFALK_NANO_FILES) + "/nordfalk.nanorc"));
    std::vector<Rule> found;
    for (std::string line; std::getline(in, line);) {
        const bool icolor = line.starts_with("icolor ");
        if (!icolor && !line.starts_with("color ")) {
            continue;
        }
        const std::size_t space = line.find(' ');
        const std::size_t quote = line.find('"');
        // Relies on one space on each side of the colour. In color red "x" the space is at 5 and
        // the quote at 10, so three characters from 6 give red. The expression runs up to the last
        // quote on the line, so quotes inside it survive.
        found.push_back(Rule{line.substr(space + 1, quote - space - 2),
                             line.substr(quote + 1, line.rfind('"') - quote - 1), icolor});
    }
    return found;
}

// The colour nano shows at `column` (0-based) of `line`.
std::string colourAt(const std::vector<Rule>& all, const std::string& line, std::size_t column) {
    // Stays "none" when no rule paints the column.
    std::string colour = "none";
    for (const Rule& rule : all) {
        regex_t compiled;
        EXPECT_EQ(::regcomp(&compiled, rule.expression.c_str(),
                            REG_EXTENDED | (rule.ignoreCase ? REG_ICASE : 0)),
                  0)
            << rule.expression;
        std::size_t from = 0;
        regmatch_t match;
        // Match offsets count from the place where the search resumed, hence the additions of from
        // below. REG_NOTBOL keeps "^" from matching again in the middle of the line.
        while (from <= line.size() && ::regexec(&compiled, line.c_str() + from, 1, &match,
                                                from > 0 ? REG_NOTBOL : 0) == 0) {
            const std::size_t start = from + static_cast<std::size_t>(match.rm_so);
            const std::size_t end = from + static_cast<std::size_t>(match.rm_eo);
            if (column >= start && column < end) {
                colour = rule.colour;
            }
            // An empty match has to move on by one character, or the same spot would match
            // forever: one at 3 continues at 4.
            from = end > start ? end : end + 1;
        }
        ::regfree(&compiled);
    }
    return colour;
}

TEST(NanoSyntax, NamesTheKeywordsAndPlaceholdersOfTheTables) {
    // Builds the alternation in table order, such as "(A|B)". The search below compares text, so a
    // rule listing the same keywords in another order fails.
    std::string keywordGroup = "(";
    for (const Keyword& row : keywords) {
        keywordGroup += std::string(keywordGroup.size() > 1 ? "|" : "") + std::string(row.name);
    }
    keywordGroup += ")";
    std::string letters = "%[";
    for (const Placeholder& placeholder : placeholderTable) {
        letters += placeholder.letter;
    }
    letters += "%]";
    bool placeholders = false;
    for (const Rule& rule : rules()) {
        // Naming BAKE marks a rule as one that lists keywords, and each such rule must hold the
        // whole group.
        if (rule.expression.find("BAKE") != std::string::npos) {
            EXPECT_NE(rule.expression.find(keywordGroup), std::string::npos) << rule.expression;
        }
        // One rule has to equal the placeholder expression completely; containing it is not
        // enough.
        placeholders = placeholders || rule.expression == letters;
    }
    EXPECT_TRUE(placeholders) << "no rule " << letters;
}

TEST(NanoSyntax, ColoursWhatARunSees) {
    const std::vector<Rule> all = rules();
    ASSERT_FALSE(all.empty());
    const std::string comment = colourAt(all, "# Kommentar", 0);
    // The slot fills columns 5 to 9 and the second "#" is column 10, so column 12 lies inside the
    // text.
    const std::string text = colourAt(all, "BAKE#XX:00#Hallo", 12);
    const std::string slot = colourAt(all, "BAKE#XX:00#Hallo", 5);
    const std::string odd = colourAt(all, "BAKE#7:30#Hallo", 5);
    const std::string keyword = colourAt(all, "BAKE#XX:00#Hallo", 0);
    const std::string tooShort = colourAt(all, "BAKE#12:00", 0);
    const std::string placeholder = colourAt(all, "BAKE#XX:00#Es ist %T", 18);
    const std::vector<std::string> distinct = {comment, text,     slot,       odd,
                                               keyword, tooShort, placeholder};
    // Compares each pair once; two kinds sharing a colour would also blur the checks below that
    // use these samples.
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        for (std::size_t j = i + 1; j < distinct.size(); ++j) {
            EXPECT_NE(distinct[i], distinct[j]) << i << " and " << j << " look alike";
        }
    }
    EXPECT_NE(odd.find("red"), std::string::npos) << "odd slots in the warning colour";
    for (const Keyword& row : keywords) {
        std::string lower(row.name);
        for (char& c : lower) {
            // Shifts by the ASCII distance between the cases, which is right only while keywords
            // consist of the letters A to Z.
            c = static_cast<char>(c - 'A' + 'a');
        }
        for (const std::string& name : {std::string(row.name), lower}) {
            EXPECT_EQ(colourAt(all, name + "#XX:30#text", 0), keyword) << name;
            EXPECT_EQ(colourAt(all, name + "#XX:30#text", name.size() + 8), text) << name;
            // A keyword counts only at the line's start and directly before "#"; otherwise the
            // line is coloured as a comment.
            EXPECT_EQ(colourAt(all, name + " #XX:30#text", 0), comment) << name;
            EXPECT_EQ(colourAt(all, " " + name + "#XX:30#text", 1), comment) << name;
            EXPECT_EQ(colourAt(all, name + "N#XX:30#text", 0), comment) << name;
        }
    }
    // Slots that match no minute of the day, as the checker finds them, look odd.
    MinutesOfADay day = minutesOfADay();
    for (const std::string field :
         {"00", "09", "19", "23", "24", "25", "59", "60", "99", "XX", "xX", "X5", "5X"}) {
        // Tries each field as hour and as minute, since 24 is past the last hour but an ordinary
        // minute.
        for (const std::string& candidate : {field + ":00#", "XX:" + field + "#"}) {
            EXPECT_EQ(colourAt(all, "BAKE#" + candidate + "x", 5),
                      slotEverMatches(day, candidate) ? slot : odd)
                << candidate;
        }
    }
    // Too short for a slot exactly where a run stops.
    for (const std::string line : {"BAKE", "bake#1", "BAKE#12:00", "BAKE#12:00#", "BAKE#12:00##",
                                   "BAKE#12:00#x", "SEND#1#", "WALL#12:00#a"}) {
        ScheduleEntry entry;
        cutScheduleLine(entry, line);
        const bool stops = entry.rest.size() < timeSlotLength;
        // Checks both directions: a line that stops a run must have the colour, and a line that
        // doesn't must not.
        EXPECT_EQ(colourAt(all, line, 0) == tooShort, stops) << line;
    }
}

} // namespace
} // namespace nordfalk::testing
