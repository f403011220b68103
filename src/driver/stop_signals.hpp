// The stop signals caught at the start of a run, and the end by such a signal.
#pragma once

namespace nordfalk {

/// Has the stop signals (SIGTERM, SIGINT, SIGHUP) ask the run to stop at its next line
/// boundary instead of ending the process in the middle of a write. A write under way is
/// not restarted by the system, so a console write that waits on a reader is cut short.
void catchStopSignals();

/// Ends the process by `signal`, as it would have ended had the signal not been caught,
/// so that the shell, cron and systemd see how the run ended.
[[noreturn]] void endBySignal(int signal);

} // namespace nordfalk
