// One run over the schedule, from the opened files to the report.
#pragma once

#include "common/console.hpp"
#include "driver/clock_reading.hpp"
#include "driver/failure_log.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace nordfalk {

/// The schedule the run reads.
inline constexpr std::string_view scheduleFileName = "nordfalk.cfg";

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
