#include "calendar/placeholders.hpp"
#include "common/byte_scan.hpp"
#include "common/fatal_error.hpp"
#include "common/text.hpp"
#include "driver/take_clock_snapshot.hpp"
#include "support/clock_readings.hpp"
#include "support/scratch_directory.hpp"
#include "support/tables.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace nordfalk {
namespace {

using testing::placeholderNamed;

constexpr std::uint64_t someFreeBytes = 654321;

ClockSnapshot snapshotAt(int day, int month, int year, int hour, int minute) {
    return testing::snapshotAt(day, month, year, hour, minute, someFreeBytes);
}

// Every letter of the table in upper and lower case, "%" often, and plain characters.
std::string placeholderAlphabet(std::string_view plain) {
    std::string alphabet = "%%";
    for (const Placeholder& placeholder : placeholderTable) {
        alphabet += placeholder.letter;
        alphabet += static_cast<char>(placeholder.letter - 'A' + 'a');
    }
    return alphabet + std::string(plain);
}

// The rule as the manual gives it, character by character, with the table's values.
std::string expandedByTheRule(const std::string& fired, const ClockSnapshot& snapshot) {
    std::string plain;
    for (std::size_t p = 0; p < fired.size(); ++p) {
        if (fired[p] != '%') {
            plain += fired[p];
            continue;
        }
        if (++p == fired.size()) {
            break;
        }
        const char upper =
            static_cast<char>(fired[p] >= 'a' && fired[p] <= 'z' ? fired[p] - 'a' + 'A' : fired[p]);
        const Placeholder* named = nullptr;
        for (const Placeholder& placeholder : placeholderTable) {
            named = placeholder.letter == upper ? &placeholder : named;
        }
        plain += named != nullptr ? snapshot.*named->value : std::string(1, upper);
    }
    return plain;
}

std::string expandedWith(const std::string& text, const ClockSnapshot& snapshot, Console& console) {
    return std::string(expandPlaceholders(text, snapshot, console));
}

std::string expanded(const std::string& text, const ClockSnapshot& snapshot) {
    Console discard;
    discard.fd = -1;
    return expandedWith(text, snapshot, discard);
}

TEST(Placeholders, WorkedExamplesOf7January1999) {
    const ClockSnapshot snapshot = snapshotAt(7, 1, 1999, 14, 5);
    struct Case {
        const char* fired;
        const char* expanded;
    };
    const Case cases[] = {
        {"Beacon %T", "Beacon 14:05"},
        {"%n, %e", "Donnerstag, 07. Januar 1999"},
        {"on %D", "on 07.01.1999"},
        {"days left: %R", "days left: 358"},
        {"50%% off", "50% off"},
        {"%%T", "%T"},
        {"100%", "100"},
        {"%x%5% end", "X5 end"},
        {"no placeholder", "no placeholder"},
        {"%", ""},
        {"%% %", "% "},
        {"free %M KB, %m", "free 654 KB, 654"},
        {"%\x84 and %\x81", "\x84 and \x81"},
        {"%t%d", "14:0507.01.1999"},
        {"a%", "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expanded(c.fired, snapshot), c.expanded) << c.fired;
    }
}

TEST(Placeholders, ExactlyTheNamedLettersStandForAValue) {
    const ClockSnapshot snapshot = snapshotAt(7, 1, 1999, 14, 5);
    std::size_t named = 0;
    for (int byte = 1; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const char upper = upperCaseChar(c);
        const Placeholder* placeholder = placeholderOf(c);
        named += placeholder != nullptr ? 1 : 0;
        EXPECT_EQ(expanded(std::string("%") + c, snapshot),
                  placeholder != nullptr ? snapshot.*placeholder->value : std::string(1, upper))
            << "%" << c;
    }
    EXPECT_EQ(named, 2 * placeholderTable.size()) << "each letter in either case";
}

// The table's shortest and longest value of every placeholder against the values the
// snapshot really takes: every day of a century and of the first and last years, with no,
// little and the most free memory. Each bound holds, and is reached.
TEST(Placeholders, EveryValueLiesWithinTheBoundsOfTheTable) {
    std::vector<std::size_t> shortest(placeholderTable.size(), std::string::npos);
    std::vector<std::size_t> longest(placeholderTable.size(), 0);
    const std::uint64_t freeBytes[] = {0, 999, 1000, someFreeBytes,
                                       std::numeric_limits<std::uint64_t>::max()};
    std::size_t days = 0;
    for (int year = 0; year <= 9999; year = year == 0 ? 1998 : year == 2100 ? 9999 : year + 1) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= daysInMonth(year, month); ++day) {
                const ClockSnapshot snapshot = testing::snapshotAt(
                    day, month, year, day % 24, day % 60, freeBytes[days++ % std::size(freeBytes)]);
                for (std::size_t i = 0; i < placeholderTable.size(); ++i) {
                    const std::size_t size = (snapshot.*placeholderTable[i].value).size();
                    shortest[i] = std::min(shortest[i], size);
                    longest[i] = std::max(longest[i], size);
                }
            }
        }
    }
    for (std::size_t i = 0; i < placeholderTable.size(); ++i) {
        EXPECT_EQ(shortest[i], placeholderTable[i].shortest) << "%" << placeholderTable[i].letter;
        EXPECT_EQ(longest[i], placeholderTable[i].longest) << "%" << placeholderTable[i].letter;
    }
}

TEST(Placeholders, DaysLeftIn1999) {
    struct Case {
        int day, month, year;
        const char* left;
    };
    const Case cases[] = {
        {1, 1, 1999, "364"}, {31, 12, 1999, "0"}, {30, 12, 1999, "1"},
        {1, 1, 2000, "0"},   {31, 12, 1998, "0"}, {15, 6, 2024, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expanded("%R", snapshotAt(c.day, c.month, c.year, 0, 0)), c.left)
            << c.day << "." << c.month << "." << c.year;
    }
}

TEST(Placeholders, InsertedValuesAreNotScannedAgain) {
    ClockSnapshot snapshot = snapshotAt(7, 1, 1999, 14, 5);
    snapshot.weekdayName = "%T"; // no real value holds a "%"; this one shows the rule
    EXPECT_EQ(expanded("%N", snapshot), "%T");
}

TEST(Placeholders, ConsoleLineAndTheLengthLimit) {
    const ClockSnapshot snapshot = snapshotAt(7, 1, 1999, 14, 5);
    testing::CapturedConsole captured;
    EXPECT_EQ(expandedWith("Beacon %T", snapshot, captured.console), "Beacon 14:05");
    EXPECT_EQ(expandedWith("%", snapshot, captured.console), "");
    EXPECT_EQ(captured.bytes(), "Decoded line: Beacon 14:05\r\nDecoded line: \r\n");

    // The console line must fit a text too: the prefix's characters are taken from a text.
    const std::string longest(textLimit - decodedLinePrefix.size(), 'a');
    testing::CapturedConsole limit;
    EXPECT_EQ(expandedWith(longest, snapshot, limit.console), longest);
    EXPECT_EQ(limit.bytes(), "Decoded line: " + longest + "\r\n");
    struct TooLong {
        std::string fired;
    };
    const TooLong tooLong[] = {
        {longest + "b"},
        {std::string(longest.size() + 1 - placeholderNamed('T').longest, 'a') + "%T"}};
    for (const TooLong& c : tooLong) {
        testing::CapturedConsole refused;
        try {
            (void)expandedWith(c.fired, snapshot, refused.console);
            ADD_FAILURE() << "an expansion past the limit went through";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code, ErrorCode::invalidCall);
            EXPECT_EQ(error.place, FailPlace::expansionTooLong);
        }
        EXPECT_EQ(refused.bytes(), "");
    }
}

// The expansion writes into a buffer sized ahead; random texts, short and near the limit,
// must come out exactly as the plain rule builds them, or stop with error 5 when it says so.
TEST(Placeholders, AgreesWithThePlainRuleOnRandomTexts) {
    ClockSnapshot snapshot = snapshotAt(31, 12, 1999, 23, 59);
    std::mt19937 random(1999);
    const std::string alphabet = placeholderAlphabet("x a");
    int fitting = 0;
    int tooLong = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::size_t length =
            round % 100 == 0 ? expandedTextLimit * 3 / 5 + random() % (expandedTextLimit * 2 / 5)
                             : random() % 60;
        std::string fired(length, 'a');
        for (char& c : fired) {
            c = alphabet[random() % alphabet.size()];
        }
        const std::string plain = expandedByTheRule(fired, snapshot);
        try {
            std::string result = expanded(fired, snapshot);
            ASSERT_LE(plain.size(), expandedTextLimit) << "round " << round;
            ASSERT_TRUE(result == plain) << "round " << round << ": " << fired.substr(0, 200);
            ++fitting;
        } catch (const FatalError& error) {
            ASSERT_GT(plain.size(), expandedTextLimit) << "round " << round;
            ASSERT_EQ(error.code, ErrorCode::invalidCall);
            ++tooLong;
        }
    }
    EXPECT_GT(tooLong, 0);
    EXPECT_GT(fitting, tooLong);
}

// What an expansion gives: the text, or the error that stopped it.
std::string outcome(std::string_view (*expand)(std::string_view, const ClockSnapshot&, Console&),
                    const std::string& fired, const ClockSnapshot& snapshot) {
    Console discard;
    discard.fd = -1;
    try {
        return "text " + std::string(expand(fired, snapshot, discard));
    } catch (const FatalError& error) {
        return "error " + errorAddress(error);
    }
}

// A text whose longest expansion fits is written without checking each piece, a short one
// with its "%" marked at once and its pieces copied in fixed sizes; all of them must come
// out as the expansion that checks every piece gives them. The lengths cluster where the
// ways part: around the marked length, where the longest expansion just fits or not, and
// near the limit itself.
TEST(Placeholders, FastExpansionAgreesWithThePieceByPieceOne) {
    const ClockSnapshot snapshots[] = {snapshotAt(31, 12, 1999, 23, 59),
                                       snapshotAt(7, 1, 1999, 14, 5), snapshotAt(1, 5, 2026, 0, 0)};
    std::mt19937 random(4711);
    const std::string alphabet = placeholderAlphabet("x a\x84");
    int fitting = 0;
    int tooLong = 0;
    int marked = 0;
    for (int round = 0; round < 3000; ++round) {
        const ClockSnapshot& snapshot = snapshots[round % 3];
        // Every two characters of a text give at most one value: a text up to about this
        // long cannot expand past the limit even if each of them is the widest value.
        std::size_t widest = 0;
        for (const Placeholder& placeholder : placeholderTable) {
            widest = std::max(widest, (snapshot.*placeholder.value).size());
        }
        const std::size_t alwaysFits = 2 * expandedTextLimit / (widest + 2);
        std::size_t length = 0;
        switch (round % 4) {
        case 0:
        case 1:
            length = random() % (markedBytesLimit + 16);
            break;
        case 2:
            length = alwaysFits - 600 + random() % 1200;
            break;
        default:
            length = expandedTextLimit / 2 + random() % (expandedTextLimit / 2 + 300);
            break;
        }
        std::string fired(length, 'a');
        // Some texts are mostly placeholders, some mostly plain runs.
        const unsigned percentShare = random() % 3 == 0 ? 2 : 12;
        for (char& c : fired) {
            c = random() % percentShare == 0 ? '%' : alphabet[random() % alphabet.size()];
        }
        const std::string fast = outcome(expandPlaceholders, fired, snapshot);
        ASSERT_EQ(fast, outcome(expandPlaceholdersPieceByPiece, fired, snapshot))
            << "round " << round << ": " << fired.substr(0, 200);
        if (fast.starts_with("text ")) {
            ++fitting;
        } else {
            ++tooLong;
        }
        marked += length <= markedBytesLimit ? 1 : 0;
    }
    EXPECT_GT(tooLong, 150);
    EXPECT_GT(fitting, 1500);
    EXPECT_GT(marked, 1000);
}

} // namespace
} // namespace nordfalk
