#include "calendar/placeholders.hpp"
#include "common/byte_scan.hpp"
#include "common/fatal_error.hpp"
#include "common/text.hpp"
#include "driver/take_clock_snapshot.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <random>

namespace nordfalk {
namespace {

ClockSnapshot snapshotAt(int day, int month, int year, int hour, int minute) {
    ClockReading reading;
    reading.day = day;
    reading.month = month;
    reading.year = year;
    reading.hour = hour;
    reading.minute = minute;
    reading.freeBytes = 654321;
    return takeClockSnapshot(reading);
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
    for (int byte = 1; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const char upper = upperCaseChar(c);
        const bool named = placeholderLetters.find(upper) != std::string_view::npos;
        EXPECT_EQ(expanded(std::string("%") + c, snapshot) != std::string(1, upper), named)
            << "%" << c;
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

    // The console line must fit a text too: 14 characters of prefix leave 32,753.
    const std::string longest(textLimit - decodedLinePrefix.size(), 'a');
    testing::CapturedConsole limit;
    EXPECT_EQ(expandedWith(longest, snapshot, limit.console), longest);
    EXPECT_EQ(limit.bytes(), "Decoded line: " + longest + "\r\n");
    struct TooLong {
        std::string fired;
    };
    const TooLong tooLong[] = {{longest + "b"}, {std::string(32749, 'a') + "%T"}};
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
    const char alphabet[] = {'%', 'T', 'd', 'e', 'N', 'm', 'R', 'x', ' ', 'a'};
    int fitting = 0;
    int tooLong = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::size_t length = round % 100 == 0 ? 20000 + random() % 12000 : random() % 60;
        std::string fired(length, 'a');
        for (char& c : fired) {
            c = alphabet[random() % sizeof alphabet];
        }
        std::string plain;
        for (std::size_t p = 0; p < fired.size(); ++p) {
            if (fired[p] != '%') {
                plain += fired[p];
                continue;
            }
            if (++p == fired.size()) {
                break;
            }
            switch (fired[p] & ~0x20) {
            case 'T':
                plain += snapshot.timeText;
                break;
            case 'D':
                plain += snapshot.germanDate;
                break;
            case 'E':
                plain += snapshot.longDate;
                break;
            case 'N':
                plain += snapshot.weekdayName;
                break;
            case 'M':
                plain += snapshot.memoryFigure;
                break;
            case 'R':
                plain += "0"; // 31 December 1999: no day left
                break;
            default:
                plain += static_cast<char>(fired[p] >= 'a' && fired[p] <= 'z' ? fired[p] - 32
                                                                              : fired[p]);
                break;
            }
        }
        try {
            std::string result = expanded(fired, snapshot);
            ASSERT_LE(plain.size(), 32753u) << "round " << round;
            ASSERT_TRUE(result == plain) << "round " << round << ": " << fired.substr(0, 200);
            ++fitting;
        } catch (const FatalError& error) {
            ASSERT_GT(plain.size(), 32753u) << "round " << round;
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
// ways part: around the marked length, where the longest expansion just fits or not
// (about 3,400 with a 17-character long date), and near the limit itself.
TEST(Placeholders, FastExpansionAgreesWithThePieceByPieceOne) {
    const ClockSnapshot snapshots[] = {snapshotAt(31, 12, 1999, 23, 59),
                                       snapshotAt(7, 1, 1999, 14, 5), snapshotAt(1, 5, 2026, 0, 0)};
    std::mt19937 random(4711);
    const char alphabet[] = {'%', '%', 'T', 'd', 'E', 'n', 'M', 'r', 'x', ' ', 'a', '\x84'};
    int fitting = 0;
    int tooLong = 0;
    int marked = 0;
    for (int round = 0; round < 3000; ++round) {
        const ClockSnapshot& snapshot = snapshots[round % 3];
        std::size_t length = 0;
        switch (round % 4) {
        case 0:
        case 1:
            length = random() % 80;
            break;
        case 2:
            length = 3000 + random() % 1200;
            break;
        default:
            length = 16000 + random() % 17000;
            break;
        }
        std::string fired(length, 'a');
        // Some texts are mostly placeholders, some mostly plain runs.
        const unsigned percentShare = random() % 3 == 0 ? 2 : 12;
        for (char& c : fired) {
            c = random() % percentShare == 0 ? '%' : alphabet[random() % sizeof alphabet];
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
