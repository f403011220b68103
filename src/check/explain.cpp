#include "check/explain.hpp"

#include "check/clock_face_plan.hpp"
#include "check/local_time.hpp"
#include "check/slot_words.hpp"
#include "common/text.hpp"

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <queue>
#include <tuple>
#include <utility>
#include <vector>

namespace nordfalk {

namespace {

// A zone skips a clock face for a day at most (an hour when summer time begins, a day left
// out of the calendar); a face that has not come within a year never comes. Each further
// time it comes is a day after the one before.
constexpr std::int64_t searchedDays = 366;
constexpr std::int64_t secondsPerDay = 86400;

// For each clock face, the starts of the first minutes in which the clock shows it, earliest
// first, up to the count asked for.
using FaceTimes = std::array<std::vector<std::int64_t>, clockFaces>;

// The minutes from the one a run at `reference` works with on, as far ahead as the last
// face comes for the `count`th time, however the clock is set on the way.
FaceTimes faceTimesFrom(std::int64_t reference, std::size_t count) {
    FaceTimes times;
    RealMinute minute = realMinuteAt(reference);
    const std::int64_t searchEnd =
        minute.start + (searchedDays + static_cast<std::int64_t>(count) - 1) * secondsPerDay;
    for (std::size_t complete = 0; complete < clockFaces && minute.start < searchEnd;
         minute = nextRealMinute(minute)) {
        std::vector<std::int64_t>& face = times[clockFaceOf(minute.reading)];
        if (face.size() < count) {
            face.push_back(minute.start);
            complete += face.size() == count ? std::size_t{1} : std::size_t{0};
        }
    }
    return times;
}

// Whether the clock changes on the local date of a minute, remembered per date.
struct ChangingDays {
    std::map<std::tuple<int, int, int>, bool> known;
};

bool clockChangesOnDateOf(ChangingDays& days, const ClockReading& reading) {
    const auto date = std::make_tuple(reading.year, reading.month, reading.day);
    auto found = days.known.find(date);
    if (found == days.known.end()) {
        found = days.known.emplace(date, clockChangesOn(minutesOfDate(reading))).first;
    }
    return found->second;
}

// "2026-10-25 02:30", and its offset from UTC on a day the clock changes: the only way to
// tell the two 02:30 apart when the clock goes back.
std::string shownMinute(const RealMinute& minute, ChangingDays& days) {
    char shown[64];
    std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d", minute.reading.year,
                  minute.reading.month, minute.reading.day, minute.reading.hour,
                  minute.reading.minute);
    std::string text = shown;
    if (clockChangesOnDateOf(days, minute.reading)) {
        text += " " + utcOffsetText(minute.utcOffset);
    }
    return text;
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

// The first `count` minutes in which the entry fires: the earliest among the times of its
// faces, merged.
std::vector<std::int64_t> firstFirings(const PlannedEntry& planned, const FaceTimes& times,
                                       std::size_t count) {
    using Head = std::pair<std::int64_t, std::size_t>; // a start, and the face it is of
    std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
    std::array<std::size_t, clockFaces> taken{};
    for (std::size_t face = 0; face < clockFaces; ++face) {
        if (planned.reached[face] && !times[face].empty()) {
            heads.emplace(times[face].front(), face);
        }
    }
    std::vector<std::int64_t> firings;
    while (firings.size() < count && !heads.empty()) {
        const auto [start, face] = heads.top();
        heads.pop();
        firings.push_back(start);
        if (++taken[face] < times[face].size()) {
            heads.emplace(times[face][taken[face]], face);
        }
    }
    return firings;
}

// The next times the entry fires.
std::string nextFirings(const PlannedEntry& planned, const FaceTimes& times, std::int64_t reference,
                        std::size_t count, ChangingDays& days) {
    const std::vector<std::int64_t> firings = firstFirings(planned, times, count);
    if (firings.empty()) {
        return "; not within a year: the clock does not show its times";
    }
    std::string text = "; next ";
    for (std::int64_t start : firings) {
        text += (start == firings.front() ? "" : ", ") + shownMinute(realMinuteAt(start), days) +
                " (" + distance(start - reference) + ")";
    }
    if (firings.size() < count) {
        text += "; no more within a year";
    }
    return text;
}

// What --explain asks of every entry.
struct Explaining {
    FaceTimes times;
    std::int64_t reference = 0;
    std::size_t firings = 1;
    ChangingDays days;
};

std::string explainEntry(const ClockFacePlan& plan, const PlannedEntry& planned,
                         Explaining& explaining, const ShownCharset& charset) {
    const bool fires =
        planned.outcome == EntryOutcome::fires || planned.outcome == EntryOutcome::firesAndStops;
    return entryInWords(plan, planned,
                        fires ? slotInWords(planned.slot) +
                                    nextFirings(planned, explaining.times, explaining.reference,
                                                explaining.firings, explaining.days)
                              : "",
                        charset);
}

} // namespace

void explainSchedule(const std::string& path, std::int64_t reference, std::size_t firings,
                     const ShownCharset& charset, Console& out) {
    PlanningWalk walk{openScheduleFile(path)};
    Explaining explaining;
    explaining.times = faceTimesFrom(reference, firings);
    explaining.reference = reference;
    explaining.firings = firings;
    PlannedLine planned;
    while (planNextLine(walk, planned)) {
        writeConsoleBytes(out, "line " + digitText(planned.line) + ": " +
                                   (planned.tooLong ? lineTooLongInWords()
                                                    : planned.keyword + " " +
                                                          explainEntry(walk.plan, planned.entry,
                                                                       explaining, charset)) +
                                   "\n");
    }
}

} // namespace nordfalk
