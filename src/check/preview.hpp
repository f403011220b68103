#pragma once

#include "common/console.hpp"
#include "driver/clock_reading.hpp"
#include "driver/failure_log.hpp"

#include <string>

namespace nordfalk {

/// The private scratch directory of a preview cannot be made, or the schedule cannot be
/// copied into it; `problem` says which, where and why.
struct ScratchUnusable {
    std::string problem;
};

/// Does exactly what a run at `reading` would do with the schedule at `path`, in a private
/// scratch directory that holds a copy of it and is removed afterwards: prints the run's
/// console bytes, then every file the run wrote, in the order of their names, each after a
/// line "==> NAME <==". A failed run's line goes to `log`, as a run's would. Returns the
/// run's exit status. A schedule that cannot be opened or
/// read raises FatalError, before anything is run; an unusable scratch directory (under
/// $TMPDIR, else /tmp) raises ScratchUnusable.
int previewRun(const std::string& path, const ClockReading& reading, Console& out,
               const FailureLog& log);

} // namespace nordfalk
