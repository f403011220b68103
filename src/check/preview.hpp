// The checker's --at: a run at any time in a private scratch directory, and what it wrote.
#pragma once

#include "common/console.hpp"
#include "driver/clock_reading.hpp"
#include "driver/failure_log.hpp"

#include <string>

namespace nordfalk {

/// The private scratch directory of a preview cannot be made, the schedule cannot be copied
/// into it, or the run finds it full; or the run's console cannot be held until the run is
/// over. `problem` says which, where and why.
struct ScratchUnusable {
    std::string problem;
    bool roomInTmpdirHelps = true; // another TMPDIR would mend it
};

/// Does exactly what a run at `reading` would do with the schedule at `path`, in a private
/// scratch directory that holds a copy of it and is removed afterwards: prints the run's
/// console bytes, then every file the run wrote, in the order of their names, each after a
/// line "==> NAME <==". A failed run's line goes to `log`, as a run's would. Returns the
/// run's exit status. A schedule that cannot be opened or
/// read raises FatalError, before anything is run; an unusable scratch directory (under
/// $TMPDIR, else /tmp), also one the run finds full, raises ScratchUnusable, and nothing
/// of the run is shown.
int previewRun(const std::string& path, const ClockReading& reading, Console& out,
               const FailureLog& log);

} // namespace nordfalk
