#include "check/explain.hpp"

#include "check/slot_words.hpp"
#include "common/fatal_error.hpp"
#include "common/schedule_reader.hpp"
#include "common/text.hpp"
#include "driver/run_schedule.hpp"
#include "driver/take_clock_snapshot.hpp"
#include "schedule/time_slot.hpp"

#include <cstdio>
#include <vector>

namespace nordfalk {

namespace {

constexpr std::int64_t minutesAhead = 24 * 60 + 1; // a whole day, and the same minute again

struct UpcomingMinute {
    std::int64_t start;     // the instant the minute begins
    ClockSnapshot snapshot; // what a run started in that minute sees
    std::string shown;      // YYYY-MM-DD HH:MM
};

// The minutes from the one a run at `reference` would see, for a day and a minute ahead.
std::vector<UpcomingMinute> upcomingMinutes(std::int64_t reference) {
    std::vector<UpcomingMinute> minutes;
    minutes.reserve(minutesAhead);
    std::int64_t first = reference - ((reference % 60) + 60) % 60;
    for (std::int64_t i = 0; i < minutesAhead; ++i) {
        UpcomingMinute minute;
        minute.start = first + i * 60;
        ClockReading reading = clockReadingAt(minute.start, 0);
        minute.snapshot = takeClockSnapshot(reading);
        char shown[32];
        std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d", reading.year, reading.month,
                      reading.day, reading.hour, reading.minute);
        minute.shown = shown;
        minutes.push_back(std::move(minute));
    }
    return minutes;
}

std::string distance(std::int64_t seconds) {
    if (seconds <= 0) {
        return "now";
    }
    std::int64_t hours = seconds / 3600;
    std::int64_t minutes = (seconds % 3600) / 60;
    std::string text = "in ";
    if (hours > 0) {
        text += digitText(static_cast<std::uint64_t>(hours)) + "h ";
    }
    if (hours > 0 || minutes > 0) {
        text += digitText(static_cast<std::uint64_t>(minutes)) + "min";
    } else {
        text += digitText(static_cast<std::uint64_t>(seconds)) + "s";
    }
    return text;
}

std::string explainEntry(const ScheduleEntry& entry, const std::vector<UpcomingMinute>& minutes,
                         std::int64_t reference) {
    if (entry.rest.size() < timeSlotLength) {
        return "too short for a time slot: a run stops here with error 5";
    }
    std::string slot = entry.rest.substr(0, timeSlotLength);
    std::string text = entry.rest.substr(timeSlotLength);
    for (const UpcomingMinute& minute : minutes) {
        if (!matchTimeSlot(entry.rest, minute.snapshot).empty()) {
            return slotInWords(slot) + "; next " + minute.shown + " (" +
                   distance(minute.start - reference) + "); text \"" + text + "\"";
        }
    }
    std::string why = text.empty() ? "the text is empty" : whySlotNeverMatches(slot);
    return "never (" + why + "); text \"" + text + "\"";
}

} // namespace

void explainSchedule(const std::string& path, std::int64_t reference, Console& out) {
    const std::vector<UpcomingMinute> minutes = upcomingMinutes(reference);
    ScheduleReader reader = openScheduleFile(path);
    ScheduleEntry entry;
    std::uint64_t lineCount = 0;
    while (!atScheduleEnd(reader)) {
        ++lineCount;
        std::string line = "line " + digitText(lineCount) + ": ";
        try {
            readScheduleLine(reader, entry.keyword);
        } catch (const FatalError& error) {
            if (error.place != FailPlace::scheduleLineTooLong) {
                throw;
            }
            writeConsoleBytes(out, line + "longer than 32767 characters: a run stops here with "
                                          "error 5\n");
            return;
        }
        cutScheduleLine(entry);
        if (keywordOf(entry.keyword) == Keyword::none) {
            continue;
        }
        writeConsoleBytes(out, line + entry.keyword + " " +
                                   explainEntry(entry, minutes, reference) + "\n");
    }
}

} // namespace nordfalk
