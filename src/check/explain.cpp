#include "check/explain.hpp"

#include "check/code_page.hpp"
#include "check/shortest_expansion.hpp"
#include "check/slot_words.hpp"
#include "common/fatal_error.hpp"
#include "common/text.hpp"
#include "driver/schedule_walk.hpp"
#include "driver/take_clock_snapshot.hpp"
#include "schedule/time_slot.hpp"

#include <cstdio>
#include <vector>

namespace nordfalk {

namespace {

constexpr std::int64_t minutesAhead = 24 * 60 + 1; // a whole day, and the same minute again

struct UpcomingMinute {
    std::int64_t start;          // the instant the minute begins
    ClockSnapshot snapshot;      // what a run started in that minute sees
    std::string shown;           // YYYY-MM-DD HH:MM
    std::uint64_t stoppedAt = 0; // the line at which a run in that minute stops, or 0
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

// What the run schedule shows of the entries so far: which upcoming minutes an earlier
// line has already stopped, and the line that stops every run, once there is one.
struct ExplainState {
    std::vector<UpcomingMinute> minutes;
    ClockSnapshot shortest = shortestValuesSnapshot();
    std::string everyRunStops; // "at line 5", once every minute has a line that stops it
    ShownCharset charset;
};

// Marks the minutes in which line `line` stops a run, and notes when that leaves none.
void stopRuns(ExplainState& state, const std::vector<UpcomingMinute*>& minutes,
              std::uint64_t line) {
    for (UpcomingMinute* minute : minutes) {
        minute->stoppedAt = line;
    }
    bool earlier = false;
    for (const UpcomingMinute& minute : state.minutes) {
        if (minute.stoppedAt == 0) {
            return;
        }
        earlier = earlier || minute.stoppedAt != line;
    }
    state.everyRunStops = "at line " + digitText(line) + (earlier ? " or before" : "");
}

std::string textPart(const ExplainState& state, std::string_view text) {
    return "; text \"" + shownText(text, state.charset) + "\"";
}

std::string explainEntry(ExplainState& state, const ScheduleEntry& entry, const Keyword& keyword,
                         std::uint64_t line, std::int64_t reference) {
    if (!state.everyRunStops.empty()) {
        return "never reached: every run stops " + state.everyRunStops;
    }
    if (entry.rest.size() < timeSlotLength) {
        std::vector<UpcomingMinute*> open;
        for (UpcomingMinute& minute : state.minutes) {
            if (minute.stoppedAt == 0) {
                open.push_back(&minute);
            }
        }
        stopRuns(state, open, line);
        return "too short for a time slot: a run stops here with error 5, and no later entry "
               "is ever reached";
    }
    std::string slot(entry.rest.substr(0, timeSlotLength));
    std::string text(entry.rest.substr(timeSlotLength));
    UpcomingMinute* next = nullptr;
    std::uint64_t stoppedBefore = 0; // a line that stops the first minute it would fire in
    for (UpcomingMinute& minute : state.minutes) {
        if (matchTimeSlot(entry.rest, minute.snapshot).empty()) {
            continue;
        }
        if (minute.stoppedAt == 0) {
            next = &minute;
            break;
        }
        stoppedBefore = stoppedBefore != 0 ? stoppedBefore : minute.stoppedAt;
    }
    if (next == nullptr && stoppedBefore != 0) {
        return "never reached when it would fire: a run stops at line " + digitText(stoppedBefore) +
               " first" + textPart(state, text);
    }
    if (next == nullptr) {
        // A slot written with one-digit fields leaves no text behind it either; the slot is
        // what to mend.
        std::string hint = twoDigitHint(entry.rest);
        std::string why = text.empty() && hint.empty() ? std::string("the text is empty")
                                                       : whySlotNeverMatches(slot) + hint;
        return "never (" + shownText(why, state.charset) + ")" + textPart(state, text);
    }
    std::string explained = slotInWords(slot) + "; next " + next->shown + " (" +
                            distance(next->start - reference) + ")";
    AlwaysTooLong tooLong = alwaysTooLong(text, keyword.writes, digitText(line), state.shortest);
    if (tooLong.expandedText || tooLong.exportField != 0) {
        explained += ": a run stops here with error 5 whenever the entry fires";
        std::vector<UpcomingMinute*> fires;
        for (UpcomingMinute& minute : state.minutes) {
            if (minute.stoppedAt == 0 && !matchTimeSlot(entry.rest, minute.snapshot).empty()) {
                fires.push_back(&minute);
            }
        }
        stopRuns(state, fires, line);
    }
    return explained + textPart(state, text);
}

} // namespace

void explainSchedule(const std::string& path, std::int64_t reference, const ShownCharset& charset,
                     Console& out) {
    ExplainState state;
    state.minutes = upcomingMinutes(reference);
    state.charset = charset;
    ScheduleWalk walk;
    walk.reader = openScheduleFile(path);
    for (;;) {
        try {
            if (lookAtNextLine(walk) == NextLine::end) {
                return;
            }
            takeLine(walk);
        } catch (const FatalError& error) {
            if (error.place != FailPlace::scheduleLineTooLong) {
                throw;
            }
            if (state.everyRunStops.empty()) {
                writeConsoleBytes(out, "line " + digitText(walk.lineNumber) + ": longer than " +
                                           digitText(textLimit) +
                                           " characters: a run stops here with error 5, and no "
                                           "later entry is ever reached\n");
            }
            return;
        }
        const ScheduleEntry& entry = walk.entry;
        if (entry.keyword == nullptr) {
            continue;
        }
        writeConsoleBytes(
            out, "line " + digitText(walk.lineNumber) + ": " + entry.firstWord + " " +
                     explainEntry(state, entry, *entry.keyword, walk.lineNumber, reference) + "\n");
    }
}

} // namespace nordfalk
