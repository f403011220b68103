// The walk over the schedule's lines, each cut into keyword and rest as a run does it.
#pragma once

#include "common/clock_snapshot.hpp"
#include "common/schedule_reader.hpp"
#include "schedule/keywords.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace nordfalk {

/// A schedule line cut as a run sees it.
struct ScheduleEntry {
    const Keyword* keyword = nullptr; // the keyword the first word names, or nullptr
    std::string firstWord;            // the line before its first "#", upper-cased
    std::string_view rest;            // the line after its first "#", less one trailing "#":
                                      // valid until the next line is taken
    std::string shrunkRest;           // where `rest` lies when the splitter shrank gaps in it
};

/// Cuts `line` at its first "#" with the splitter's rules into `entry`: the first word
/// upper-cased and looked up among the keywords, the rest less one trailing "#". Where the
/// splitter shrinks nothing the rest is a view into `line`, without a copy.
void cutScheduleLine(ScheduleEntry& entry, std::string_view line);

/// What the next line of a walk is.
enum class NextLine {
    end,     // no line is left
    quiet,   // a line whose first bytes show that it stays quiet in the minute asked about:
             // counted and passed over
    waiting, // a line is there: takeLine counts it and cuts it
};

/// A walk through a schedule line by line, the one way the run and the checker read it:
/// a line is taken whole from the reader's block where it can be, and read otherwise; the
/// end of the file is looked for only when no line could be taken.
struct ScheduleWalk {
    ScheduleReader reader;
    std::uint64_t lineNumber = 0;           // the line taken last, counting every line from 1
    ScheduleEntry entry;                    // that line, cut
    const ClockSnapshot* quietIn = nullptr; // a run's minute: lines whose first bytes show
                                            // them quiet in it are not cut
    DroppedNuls* droppedNuls = nullptr;     // where the checker wants each line's NULs
    std::string readLine;                   // the store for a line that is not taken whole
    std::string_view wholeLine;             // the waiting line, when taken whole
    bool waitingWhole = false;              // whether it was
};

/// Looks at the next line; a quiet one is counted and passed over. A failing read raises
/// error 75 (70 for a lock).
NextLine lookAtNextLine(ScheduleWalk& walk);

/// Takes the waiting line: counts it, reads it where it was not taken whole, and cuts it
/// into `entry`. A line longer than a text raises error 5 and a failing read error 75 (70
/// for a lock), `lineNumber` already counting that line.
void takeLine(ScheduleWalk& walk);

} // namespace nordfalk
