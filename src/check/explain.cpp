#include "check/explain.hpp"

#include "check/clock_face_plan.hpp"
#include "check/local_time.hpp"
#include "check/slot_words.hpp"
#include "common/text.hpp"

#include <array>
#include <cstdio>
#include <optional>

namespace nordfalk {

namespace {

// A zone skips a clock face for a day at most (an hour when summer time begins, a day left
// out of the calendar); a face that has not come within a year never comes.
constexpr std::int64_t searchedDays = 366;
constexpr std::int64_t secondsPerDay = 86400;

using FirstMinutes = std::array<std::optional<RealMinute>, clockFaces>;

// For each clock face, the first minute in which the clock shows it, from the minute a run
// at `reference` works with: as far ahead as the last face first comes, however the clock
// is set on the way.
FirstMinutes firstMinutesOfFaces(std::int64_t reference) {
    FirstMinutes first;
    RealMinute minute = realMinuteAt(reference);
    const std::int64_t searchEnd = minute.start + searchedDays * secondsPerDay;
    for (std::size_t seen = 0; seen < clockFaces && minute.start < searchEnd;
         minute = nextRealMinute(minute)) {
        std::optional<RealMinute>& face = first[clockFaceOf(minute.reading)];
        if (!face) {
            face = minute;
            ++seen;
        }
    }
    return first;
}

std::string shownMinute(const RealMinute& minute) {
    char shown[64];
    std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d", minute.reading.year,
                  minute.reading.month, minute.reading.day, minute.reading.hour,
                  minute.reading.minute);
    return shown;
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

// The next time the entry fires: the first of its faces to come.
std::string nextFiring(const PlannedEntry& planned, const FirstMinutes& first,
                       std::int64_t reference) {
    const RealMinute* next = nullptr;
    for (std::size_t face = 0; face < clockFaces; ++face) {
        if (planned.reached[face] && first[face] &&
            (next == nullptr || first[face]->start < next->start)) {
            next = &*first[face];
        }
    }
    if (next == nullptr) {
        return "; not within a year: the clock does not show its times";
    }
    return "; next " + shownMinute(*next) + " (" + distance(next->start - reference) + ")";
}

std::string explainEntry(const ClockFacePlan& plan, const PlannedEntry& planned,
                         const FirstMinutes& first, std::int64_t reference,
                         const ShownCharset& charset) {
    const bool fires =
        planned.outcome == EntryOutcome::fires || planned.outcome == EntryOutcome::firesAndStops;
    return entryInWords(
        plan, planned,
        fires ? slotInWords(planned.slot) + nextFiring(planned, first, reference) : "", charset);
}

} // namespace

void explainSchedule(const std::string& path, std::int64_t reference, const ShownCharset& charset,
                     Console& out) {
    PlanningWalk walk{openScheduleFile(path)};
    const FirstMinutes first = firstMinutesOfFaces(reference);
    PlannedLine planned;
    while (planNextLine(walk, planned)) {
        writeConsoleBytes(out, "line " + digitText(planned.line) + ": " +
                                   (planned.tooLong ? lineTooLongInWords()
                                                    : planned.keyword + " " +
                                                          explainEntry(walk.plan, planned.entry,
                                                                       first, reference, charset)) +
                                   "\n");
    }
}

} // namespace nordfalk
