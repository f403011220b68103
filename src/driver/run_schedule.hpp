#pragma once

#include "common/console.hpp"
#include "driver/clock_reading.hpp"

#include <string>
#include <string_view>

namespace nordfalk {

/// The schedule the run reads.
inline constexpr std::string_view scheduleFileName = "nordfalk.cfg";

/// The schedule line being handled.
struct ScheduleEntry {
    std::string entryNumber; // 1-based line number, bare digits; names a message's pieces
    std::string keyword;     // the line before its first "#", upper-cased
    std::string rest;        // the line after its first "#", less one trailing "#"
};

/// One run: banner, snapshot from `reading`, then every line of the schedule in
/// `directory` (empty: the current directory), firing the entries that match the
/// snapshot's minute into the import file. A failure raises FatalError, with the number
/// of the schedule line being handled filled in.
void runSchedule(const ClockReading& reading, Console& console, const std::string& directory);

/// runSchedule, with a fatal run-time error reported on `console`. Returns the exit status:
/// 0 after a good run, the error code after a failed one. The console is flushed.
int runAndReport(const ClockReading& reading, Console& console, const std::string& directory);

} // namespace nordfalk
