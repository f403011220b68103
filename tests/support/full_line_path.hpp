#pragma once

#include "common/clock_snapshot.hpp"
#include "common/fatal_error.hpp"
#include "driver/schedule_walk.hpp"
#include "schedule/time_slot.hpp"

#include <string>
#include <string_view>

namespace nordfalk::testing {

/// What the run's full path makes of one schedule line, as read.
enum class LineOutcome { ignored, quietEntry, fires, stopsTheRun };

/// The line cut, its keyword looked up and its slot matched, exactly as the run does for
/// every line it does not decide early.
inline LineOutcome fullLinePath(std::string_view line, const ClockSnapshot& snapshot) {
    ScheduleEntry entry;
    cutScheduleLine(entry, line);
    if (entry.keyword == nullptr) {
        return LineOutcome::ignored;
    }
    try {
        return matchTimeSlot(entry.rest, snapshot).empty() ? LineOutcome::quietEntry
                                                           : LineOutcome::fires;
    } catch (const FatalError&) {
        return LineOutcome::stopsTheRun;
    }
}

} // namespace nordfalk::testing
