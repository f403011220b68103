// The signals that stop a run between two lines, and the request they leave.
#pragma once

#include <array>
#include <csignal>
#include <string_view>

namespace nordfalk {

/// A signal that asks a run to stop, and its name for the line that says so.
struct StopSignal {
    int number;
    std::string_view name;
};

/// The signals that stop a run at the next line boundary instead of in the middle of a
/// write: systemd stopping the unit or the machine shutting down (SIGTERM), Ctrl-C
/// (SIGINT), a closed terminal (SIGHUP).
inline constexpr std::array<StopSignal, 3> stopSignals = {{
    {SIGTERM, "SIGTERM"},
    {SIGINT, "SIGINT"},
    {SIGHUP, "SIGHUP"},
}};

/// The name of a stop signal, or "a signal" for any other number.
std::string_view stopSignalName(int number);

/// Notes that `number` asked the run to stop; safe in a signal handler. The first request
/// is kept.
void requestStop(int number);

/// The signal that asked the run to stop, or 0 while none has.
int stopRequest();

/// Forgets a request, for a caller that runs more than once in one process.
void withdrawStopRequest();

/// A stop that cannot wait for the next line boundary: a read of the schedule that the
/// signal interrupted, which would otherwise wait on a pipe for ever.
struct RunStopped {
    int signal;
};

} // namespace nordfalk
