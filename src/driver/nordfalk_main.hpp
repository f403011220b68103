#pragma once

#include "driver/clock_reading.hpp"

namespace nordfalk {

/// The program nordfalk from its arguments to its exit status: help, version and the
/// refusal of options, the root check, then one run in the current directory with its
/// report. `clock` is the reading to run with; nullptr: the platform's, read just before
/// the run. A stop ends the process by its signal from here. Memory running out anywhere is
/// error 14 with its report and failure line.
int nordfalkMain(int argc, char** argv, const ClockReading* clock);

/// Reports error 14 before the first schedule line, on the console and as the failure
/// line, built without the store for texts, and returns its status: for memory that ran
/// out before the run could begin. `clock` as for nordfalkMain.
int reportMemoryUsedUp(const ClockReading* clock);

} // namespace nordfalk
