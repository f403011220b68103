/*
 * Checks matchTimeSlot against fixed clock readings: it returns the text after the slot when hour
 * and minute both fit, and an empty string when they do not. A rest too short to hold a slot
 * raises a FatalError instead.
 */
#include "common/fatal_error.hpp"
#include "schedule/time_slot.hpp"
#include "support/clock_readings.hpp"

#include <gtest/gtest.h>

namespace nordfalk {
namespace {

TEST(TimeSlot, WorkedExamplesAt1205) {
    const ClockSnapshot snapshot = testing::snapshotAtMinute(12, 5);
    struct Case {
        const char* rest;
        const char* fired;
    };
    // Two X in either case stand for any hour or minute, but a half such as "1X" or "X5" matches
    // nothing. The slot has a fixed width, so "12:5#Hallo" fails, and so does any sixth character
    // but "#". "12:05#" fits the time yet gives the same empty result as a miss.
    const Case cases[] = {
        {"12:05#Hallo", "Hallo"},
        {"XX:05#Hallo", "Hallo"},
        {"xx:05#Hallo", "Hallo"},
        {"12:XX#Hallo", "Hallo"},
        {"Xx:xX#Hallo", "Hallo"},
        {"XX:XX#Hallo", "Hallo"},
        {"12:05#hallo Welt", "hallo Welt"},
        {"12:05# Hallo", " Hallo"},
        {"12:05##", "#"},
        {"13:05#Hallo", ""},
        {"XX:06#Hallo", ""},
        {"12:5#Hallo", ""},
        {"12:05 Hallo", ""},
        {" 12:05#Hallo", ""},
        {"12:05#", ""},
        {"X5:05#Hallo", ""},
        {"*:*#Hallo", ""},
        {"12-05#Hallo", ""},
        {"25:61#Hallo", ""},
        {"12:05@Hallo", ""},
        {"1X:05#Hallo", ""},
        {"XY:05#Hallo", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchTimeSlot(c.rest, snapshot), c.fired) << c.rest;
    }
}

TEST(TimeSlot, Midnight) {
    const ClockSnapshot snapshot = testing::snapshotAtMinute(0, 0);
    for (const char* rest : {"00:00#a", "XX:00#a", "00:XX#a", "XX:XX#a"}) {
        EXPECT_EQ(matchTimeSlot(rest, snapshot), "a") << rest;
    }
    EXPECT_EQ(matchTimeSlot("0:00#Hallo", snapshot), "");
}

// "12:05" has five characters and throws, while "12:05#" with six passes in the table above.
// "13:00" shows that the length is checked even when the time would not match.
TEST(TimeSlot, ARestShorterThanASlotStopsTheRunWhateverTheTime) {
    const ClockSnapshot snapshot = testing::snapshotAtMinute(12, 5);
    for (const char* rest : {"", "12:05", "13:00", "x"}) {
        try {
            (void)matchTimeSlot(rest, snapshot);
            ADD_FAILURE() << "\"" << rest << "\" went through";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code, ErrorCode::invalidCall);
            EXPECT_EQ(error.place, FailPlace::timeSlotTooShort);
        }
    }
}

} // namespace
} // namespace nordfalk
