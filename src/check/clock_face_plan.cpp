/*
 * Works out, for each minute of the clock face, which schedule entries a run would fire and at
 * which line it would stop, and puts the result into words. The walk hands each keyword line to
 * the planner in file order. That order matters, because the plan carries the stopping lines found
 * so far, and a later entry counts only in faces still open. Once no face is open, the plan holds
 * a phrase saying so, which settles every later entry at once.
 */
#include "check/clock_face_plan.hpp"

#include "check/shortest_expansion.hpp"
#include "common/fatal_error.hpp"
#include "common/text.hpp"
#include "schedule/time_slot.hpp"

namespace nordfalk {

namespace {

// Notes, once every face has a line that stops its run, which line that is.
void noteEveryRunStops(ClockFacePlan& plan, std::uint64_t line) {
    bool earlier = false;
    for (std::uint64_t stopped : plan.stoppedAt) {
        if (stopped == 0) {
            return;
        }
        earlier = earlier || stopped != line;
    }
    plan.everyRunStops = "at line " + digitText(line) + (earlier ? " or before" : "");
}

} // namespace

ClockFacePlan newClockFacePlan() {
    ClockFacePlan plan;
    plan.faces = minutesOfADay();
    plan.shortest = shortestValuesSnapshot();
    return plan;
}

std::string entryInWords(const ClockFacePlan& plan, const PlannedEntry& planned,
                         const std::string& firing, const ShownCharset& charset) {
    const std::string textPart = "; text \"" + shownText(planned.text, charset) + "\"";
    switch (planned.outcome) {
    case EntryOutcome::fires:
        return firing + textPart;
    case EntryOutcome::firesAndStops:
        return firing + ": a run stops here with error 5 whenever the entry fires" + textPart;
    case EntryOutcome::tooShort:
        return "too short for a time slot: a run stops here with error 5, and no later entry "
               "is ever reached";
    case EntryOutcome::neverReached:
        return "never reached: every run stops " + plan.everyRunStops;
    case EntryOutcome::neverReachedWhenFires:
        return "never reached when it would fire: a run stops at line " +
               digitText(planned.stoppedBefore) + " first" + textPart;
    case EntryOutcome::neverMatches:
        break;
    }
    // A slot written with one-digit fields leaves no text behind it either; the slot is
    // what to mend.
    const std::string hint = twoDigitHint(planned.slot + planned.text);
    // An empty text is blamed only when the slot gives no hint of one-digit fields; otherwise the
    // slot's own fault is named.
    const std::string why = planned.text.empty() && hint.empty()
                                ? std::string("the text is empty")
                                : whySlotNeverMatches(planned.slot) + hint;
    return "never (" + shownText(why, charset) + ")" + textPart;
}

std::string lineTooLongInWords() {
    return "longer than " + std::string(groupedDigits(textLimit).text) +
           " characters: a run stops here with error 5, and no later entry is ever reached";
}

void stopEveryRun(ClockFacePlan& plan, std::uint64_t line) {
    for (std::uint64_t& stopped : plan.stoppedAt) {
        // Faces stopped earlier keep their line, since a run never gets past its first stop.
        stopped = stopped != 0 ? stopped : line;
    }
    noteEveryRunStops(plan, line);
}

// Needs an entry with a keyword, as its `writes` is read below, and a nonzero line number, because
// 0 marks an open face.
PlannedEntry planEntry(ClockFacePlan& plan, const ScheduleEntry& entry, std::uint64_t line) {
    PlannedEntry planned;
    if (!plan.everyRunStops.empty()) {
        planned.outcome = EntryOutcome::neverReached;
        return planned;
    }
    // Must come before the slot is cut: a shorter rest has no six characters to take. Slot and
    // text stay empty here.
    if (entry.rest.size() < timeSlotLength) {
        planned.outcome = EntryOutcome::tooShort;
        stopEveryRun(plan, line);
        return planned;
    }
    planned.slot = std::string(entry.rest.substr(0, timeSlotLength));
    planned.text = std::string(entry.rest.substr(timeSlotLength));
    planned.reached.assign(clockFaces, false);
    bool named = false;
    for (std::size_t face = 0; face < clockFaces; ++face) {
        if (matchTimeSlot(entry.rest, plan.faces.minutes[face]).empty()) {
            continue;
        }
        named = true;
        if (plan.stoppedAt[face] != 0) {
            planned.stoppedBefore = planned.stoppedBefore == 0
                                        ? plan.stoppedAt[face]
                                        : std::min(planned.stoppedBefore, plan.stoppedAt[face]);
            continue;
        }
        planned.reached[face] = true;
        ++planned.reachedFaces;
    }
    if (!named) {
        planned.outcome = EntryOutcome::neverMatches;
        return planned;
    }
    if (planned.reachedFaces == 0) {
        planned.outcome = EntryOutcome::neverReachedWhenFires;
        return planned;
    }
    // Measured with the shortest placeholder values, so an entry counts as stopping only if no
    // date or time could make it fit.
    AlwaysTooLong tooLong =
        alwaysTooLong(planned.text, entry.keyword->writes, digitText(line), plan.shortest);
    const bool stops = tooLong.expandedText || tooLong.exportField != 0;
    planned.outcome = stops ? EntryOutcome::firesAndStops : EntryOutcome::fires;
    for (std::size_t face = 0; face < clockFaces; ++face) {
        if (!planned.reached[face]) {
            continue;
        }
        if (stops) {
            plan.stoppedAt[face] = line;
        } else {
            // An entry that stops the run is not counted as fired.
            ++plan.fired[face];
        }
    }
    if (stops) {
        noteEveryRunStops(plan, line);
    }
    return planned;
}

bool planNextLine(PlanningWalk& walk, PlannedLine& planned) {
    while (!walk.ended) {
        if (lookAtNextLine(walk.walk) == NextLine::end) {
            return false;
        }
        try {
            takeLine(walk.walk);
        } catch (const FatalError& error) {
            if (error.place != FailPlace::scheduleLineTooLong) {
                throw;
            }
            // No run reads past it.
            walk.ended = true;
            // With every face already stopped, the long line changes nothing, so the walk ends
            // without reporting it.
            if (!walk.plan.everyRunStops.empty()) {
                return false;
            }
            stopEveryRun(walk.plan, walk.walk.lineNumber);
            // The caller may pass the same object again, so the previous entry's keyword and plan
            // are cleared.
            planned = PlannedLine{};
            planned.line = walk.walk.lineNumber;
            planned.tooLong = true;
            return true;
        }
        const ScheduleEntry& entry = walk.walk.entry;
        if (entry.keyword == nullptr) {
            continue;
        }
        planned.line = walk.walk.lineNumber;
        planned.tooLong = false;
        planned.keyword = entry.firstWord;
        planned.entry = planEntry(walk.plan, entry, walk.walk.lineNumber);
        return true;
    }
    return false;
}

} // namespace nordfalk
