// What the runs of each minute of the clock face do with a schedule, entry by entry.
#pragma once

#include "check/code_page.hpp"
#include "check/local_time.hpp"
#include "check/slot_words.hpp"
#include "common/clock_snapshot.hpp"
#include "driver/schedule_walk.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nordfalk {

/// What runs do with a schedule in each of the minutes a clock shows, 00:00 to 23:59,
/// entry by entry: a slot names clock faces, not dates, and the runs stop only at lines
/// that stop them whatever the date, so a run's work depends on the face alone.
struct ClockFacePlan {
    MinutesOfADay faces;                               // a run's snapshot of each face
    ClockSnapshot shortest;                            // placeholder values as short as they get
    std::array<std::uint64_t, clockFaces> stoppedAt{}; // the line a run stops at, or 0
    std::array<std::size_t, clockFaces> fired{};       // the entries a run fires before that
    std::string everyRunStops; // "at line 5", once every face has a line that stops it
};

ClockFacePlan newClockFacePlan();

/// What a run does with one entry.
enum class EntryOutcome {
    fires,                 // in the faces of `reached`
    firesAndStops,         // in those faces, and the run stops there with error 5
    tooShort,              // too short for a slot: every run stops there
    neverReached,          // an earlier line stops every run
    neverReachedWhenFires, // every run in a face it names stops at an earlier line
    neverMatches,          // its slot names no face, or its text is empty
};

struct PlannedEntry {
    EntryOutcome outcome = EntryOutcome::fires;
    std::string slot;                // the six characters of the time slot
    std::string text;                // the entry text after it
    std::vector<bool> reached;       // per face: a run fires the entry there
    std::size_t reachedFaces = 0;    // how many faces that is
    std::uint64_t stoppedBefore = 0; // neverReachedWhenFires: an earlier line that stops
};

/// Plans the entry of schedule line `line` (cut, and naming a keyword), and marks the faces
/// in which it stops a run.
PlannedEntry planEntry(ClockFacePlan& plan, const ScheduleEntry& entry, std::uint64_t line);

/// What a run does with an entry, in the words of --explain and of a day's legend: for one
/// that fires, `firing` (when it does) and the stop it causes there; for one that does
/// not, why ("never (hour '25' is past 23)"); then its text, except where no run reaches
/// it. Schedule bytes are shown converted to `charset`.
std::string entryInWords(const ClockFacePlan& plan, const PlannedEntry& planned,
                         const std::string& firing, const ShownCharset& charset);

/// Said of a line too long for a run to read.
std::string lineTooLongInWords();

/// A walk through a schedule that plans each keyword line as it comes, the way --explain
/// and --day read it.
struct PlanningWalk {
    explicit PlanningWalk(ScheduleReader opened) {
        walk.reader = std::move(opened);
    }
    ScheduleWalk walk;
    ClockFacePlan plan = newClockFacePlan();
    bool ended = false;
};

/// A keyword line of the schedule, planned, or the line too long that ends a walk.
struct PlannedLine {
    std::uint64_t line = 0;
    bool tooLong = false; // a line past the limit: every run stops there, and the walk ends
    std::string keyword;  // the first word, upper-cased
    PlannedEntry entry;
};

/// Plans the next keyword line of the walk into `planned`; false when the schedule has no
/// more. A line too long for a run comes only while some run still reaches it. A failing
/// read raises FatalError.
bool planNextLine(PlanningWalk& walk, PlannedLine& planned);

/// Marks every face still open as stopped at `line`: a line too long, or an entry too short
/// for a slot.
void stopEveryRun(ClockFacePlan& plan, std::uint64_t line);

} // namespace nordfalk
