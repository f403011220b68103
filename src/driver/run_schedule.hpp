#pragma once

#include "common/console.hpp"
#include "driver/clock_reading.hpp"
#include "driver/failure_log.hpp"
#include "schedule/keywords.hpp"

#include <cstdint>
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

/// Cuts the line held in `entry.keyword` into the upper-cased keyword and the rest, less
/// one trailing "#". Leaves `entryNumber` alone.
void cutScheduleLine(ScheduleEntry& entry);

/// cutScheduleLine for a line held elsewhere, such as one taken whole from the schedule's
/// block: the keyword goes into `entry.keyword`; the rest, less one trailing "#", is
/// returned, a view into `line` where the splitter shrinks nothing, else into `entry.rest`.
std::string_view cutScheduleLine(ScheduleEntry& entry, std::string_view line);

/// How a run that raised no error ended.
struct RunEnd {
    std::uint64_t lineCount = 0; // the schedule lines handled
    int stopSignal = 0;          // the signal that stopped it before the end, or 0
};

/// One run: banner, snapshot from `reading`, then every line of the schedule in
/// `directory` (empty: the current directory), firing the entries that match the
/// snapshot's minute into the import file. A stop asked for (stopRequest) ends it between
/// two lines, with every file closed and checked. A failure raises FatalError, with the
/// number of the schedule line being handled filled in.
RunEnd runSchedule(const ClockReading& reading, Console& console, const std::string& directory);

/// How the process is to end after a run.
struct RunExit {
    int status = 0; // 0 after a good run, the error code after a failed one
    int signal = 0; // the stop signal to end by, for a run that a stop cut short
};

/// runSchedule, with a fatal run-time error reported on `console` and, as one line, on
/// `log`, and a stop said as one line on the log's standard error. The console is flushed.
RunExit runAndReport(const ClockReading& reading, Console& console, const std::string& directory,
                     const FailureLog& log = {});

} // namespace nordfalk
