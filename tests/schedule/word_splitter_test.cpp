/*
 * Holds the splitter to its rule by worked examples and by random texts. splitFirstWord cuts a
 * text at its first "#" and shrinks each run of blanks and "@" to the run's first character, in
 * the rest as well as in the first field; a text without "#" stays as it is. The two functions
 * that avoid copying, cutShrunkField and splitWithoutShrinking, must agree with it.
 */
#include "schedule/word_splitter.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace nordfalk {
namespace {

TEST(WordSplitter, WorkedExamples) {
    struct Case {
        const char* text;
        const char* first;
        const char* rest;
    };
    // The first character of a run is the one that stays: "ALL @DL" becomes "ALL DL", but "ALL@
    // DL" becomes "ALL@DL". A "#" ends a run, so "a @ # b" keeps a blank on either side of the
    // cut. Tabs are no gaps and are left alone.
    const Case cases[] = {
        {"BAKE#12:00#Hallo", "BAKE", "12:00#Hallo"},
        {"bake#12:00#Hallo Welt#", "bake", "12:00#Hallo Welt#"},
        {"BAKE 12:00#Hallo", "BAKE 12:00", "Hallo"},
        {"SEND#XX:XX#ALL @ DL#7#Titel#a#b", "SEND", "XX:XX#ALL DL#7#Titel#a#b"},
        {"XX:XX#Hallo   Welt @ Test#", "XX:XX", "Hallo Welt Test#"},
        {"ALL @ DL#7", "ALL DL", "7"},
        {"ALL @DL#7", "ALL DL", "7"},
        {"ALL@ DL#7", "ALL@DL", "7"},
        {"ALL@DL#7", "ALL@DL", "7"},
        {"ALL  @@  DL#7", "ALL DL", "7"},
        {"@@a#b", "@a", "b"},
        {"  x#y", " x", "y"},
        {"a @ # b", "a ", " b"},
        {"a##b", "a", "#b"},
        {"#abc", "", "abc"},
        {"abc#", "abc", ""},
        {"#", "", ""},
        {"ALL@DL", "ALL@DL", ""},
        {"Titel  mit  Blanks", "Titel  mit  Blanks", ""},
        {"  x", "  x", ""},
        {"   ", "   ", ""},
        {"", "", ""},
        {"\tTab\t\t#x", "\tTab\t\t", "x"},
        {"A\x84\x84  b#c  d", "A\x84\x84 b", "c d"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // Shows that the rest is overwritten even when there is no "#" and it has to come back
        // empty.
        std::string rest = "stale";
        splitFirstWord(text, rest);
        EXPECT_EQ(text, c.first) << "splitting \"" << c.text << "\"";
        EXPECT_EQ(rest, c.rest) << "splitting \"" << c.text << "\"";
    }
}

// Always gives at least one field, since the first split is stored before the rest is looked at;
// an empty text gives one empty field.
std::vector<std::string> fieldsOf(const std::string& text) {
    std::vector<std::string> fields;
    std::string field = text;
    std::string rest;
    for (;;) {
        splitFirstWord(field, rest);
        fields.push_back(field);
        if (rest.empty()) {
            return fields;
        }
        // The rest becomes the next text to split. The old field now lying in rest does no harm,
        // because the next split replaces it.
        field.swap(rest);
    }
}

TEST(WordSplitter, SplittingAgainAndAgainGivesEveryField) {
    using Fields = std::vector<std::string>;
    EXPECT_EQ(fieldsOf("ALL @ DL#7#Titel#a#b"), (Fields{"ALL DL", "7", "Titel", "a", "b"}));
    EXPECT_EQ(fieldsOf("a##b"), (Fields{"a", "", "b"}));
    // A trailing "#" gives no empty last field: the rest after it is empty.
    EXPECT_EQ(fieldsOf("x#y#"), (Fields{"x", "y"}));
    EXPECT_EQ(fieldsOf("Hello"), (Fields{"Hello"}));
}

// A rest the splitter gave holds no gap after a gap, so cutting it at each "#" in turn must
// give the fields that splitting it again and again gives, the empty ones and the last one
// included.
TEST(WordSplitter, CuttingAShrunkRestGivesTheFieldsOfSplittingAgain) {
    std::mt19937 random(2001);
    const char alphabet[] = {' ', '@', '#', '#', 'a', 'b'};
    for (int round = 0; round < 20000; ++round) {
        std::string source(random() % 40, 'x');
        for (char& c : source) {
            c = alphabet[random() % sizeof alphabet];
        }
        std::string first = source;
        std::string rest;
        splitFirstWord(first, rest);
        std::vector<std::string> cut;
        // Each cut must move the view past its separator, or the loop would not end. The fields
        // are copied into strings, and rest stays unchanged while the view points into it.
        for (std::string_view remaining = rest; !remaining.empty();) {
            cut.emplace_back(cutShrunkField(remaining));
        }
        // An empty rest needs its own case: the loop above cuts nothing from it, while fieldsOf
        // would report one empty field.
        const std::vector<std::string> expected =
            rest.empty() ? std::vector<std::string>{} : fieldsOf(rest);
        ASSERT_EQ(cut, expected) << source;
    }
    // Without a "#" the whole view is the field, and the view must be left empty so that a loop
    // like the one above stops.
    std::string_view noSeparator = "a b";
    EXPECT_EQ(cutShrunkField(noSeparator), "a b");
    EXPECT_EQ(noSeparator, "");
}

// The splitter looks at sixteen bytes at a time; runs that straddle those steps must shrink
// exactly as the plain rule says, wherever they fall.
TEST(WordSplitter, AgreesWithThePlainRuleAtEveryOffset) {
    std::mt19937 random(1999);
    const char alphabet[] = {' ', '@', '#', 'a', 'b'};
    for (int round = 0; round < 20000; ++round) {
        // Lengths run from 0 to 39, enough for two full steps of sixteen bytes and a remainder of
        // up to seven.
        std::string source(random() % 40, 'x');
        for (char& c : source) {
            c = alphabet[random() % sizeof alphabet];
        }
        std::string shrunk;
        // The plain rule: a gap is dropped when the character before it in the source is a gap
        // too. In "a @ b" the "@" and the second blank go, which leaves "a b".
        for (std::size_t i = 0; i < source.size(); ++i) {
            bool gap = source[i] == ' ' || source[i] == '@';
            bool previousGap = i > 0 && (source[i - 1] == ' ' || source[i - 1] == '@');
            if (!(gap && previousGap)) {
                shrunk += source[i];
            }
        }
        std::size_t cut = shrunk.find('#');
        // Without copying, the split is given exactly when the shrinking changes nothing.
        std::string_view firstView;
        std::string_view restView;
        const bool viewed = splitWithoutShrinking(source, firstView, restView);
        // "a b#c" can be given as views, but "a  b#c" cannot because it shrinks, nor "abc" because
        // it has no "#". The views are compared only when the call reports success.
        ASSERT_EQ(viewed, cut != std::string::npos && shrunk == source) << source;
        if (viewed) {
            ASSERT_EQ(firstView, shrunk.substr(0, cut)) << source;
            ASSERT_EQ(restView, shrunk.substr(cut + 1)) << source;
        }
        std::string text = source;
        std::string rest;
        splitFirstWord(text, rest);
        // The expected text here is source and not shrunk: with no "#" to cut at, even runs of
        // gaps must stay.
        if (cut == std::string::npos) {
            ASSERT_EQ(text, source);
            ASSERT_EQ(rest, "");
        } else {
            ASSERT_EQ(text, shrunk.substr(0, cut)) << source;
            ASSERT_EQ(rest, shrunk.substr(cut + 1)) << source;
        }
    }
}

} // namespace
} // namespace nordfalk
