#pragma once

#include "support/scratch_directory.hpp"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nordfalk::testing {

/// What a run of a built program left behind besides its files.
struct RunResult {
    int status = -1;     // exit status
    std::string console; // every byte of standard output
    std::string errors;  // every byte of standard error
};

/// How a test starts the program.
struct RunOptions {
    std::string time;             // the clock, "YYYY-MM-DD hh:mm:ss[.fraction]", in UTC
    std::string timeZone = "UTC"; // TZ of the program
    std::string limits;           // shell commands before the start, such as "ulimit -n 3"
    std::string arguments;        // command-line arguments
    std::string consoleTarget;    // "" captures the console; else a shell redirection or pipe
    bool testClock = true;        // false: the program reads the real clock, and programs it
                                  // starts (an editor) see no preload of the test clock
};

/// The test clock's setting for `time` ("YYYY-MM-DD hh:mm:ss[.fraction]", UTC): seconds
/// since the epoch, then the fraction as written. Fails the test for any other form.
std::string testClockValue(const std::string& time);

/// Starts `program` in `directory` through bash, with the test clock preloaded and set to
/// `options.time`, and waits for it.
RunResult runProgram(const std::string& program, const std::string& directory,
                     const RunOptions& options);

/// Starts `program` in `directory` once for each instant of `instants` (seconds since the
/// epoch), one start after the other from one shell, with `options` but for its time, and
/// returns for each start its exit status, its standard error and, as `console`, what it
/// left in the file `collected` of `directory` (removed before each start) or, when that is
/// empty, its standard output. For hundreds of starts: a shell for each would cost more
/// than the starts themselves.
std::vector<RunResult> runAtEach(const std::string& program, const std::string& directory,
                                 const RunOptions& options,
                                 const std::vector<std::int64_t>& instants,
                                 const std::string& collected = "");

/// A program started by startProgram, not yet waited for.
struct StartedProgram {
    pid_t pid = -1;
    std::string errorsPath; // where its standard error goes
};

/// Starts `program` in `directory` with the test clock set to `options.time` and
/// `options.timeZone`, standard output on `outputFd` and standard error into a file of
/// `capture`, and returns at once: for a test that signals a run while it works. The pid
/// is the program's own.
StartedProgram startProgram(const std::string& program, const std::string& directory,
                            const RunOptions& options, int outputFd,
                            const ScratchDirectory& capture);

/// How a started program ended.
struct ProgramEnd {
    bool exited = false; // ended by exit, with `status`
    int status = -1;
    int signal = 0;     // ended by this signal
    std::string errors; // every byte of its standard error
};

/// Waits for a started program, at most `seconds`; kills it and fails the test when it
/// has not ended by then.
ProgramEnd waitForProgram(const StartedProgram& started, int seconds);

/// The banner every run prints first.
std::string bannerBytes();

/// The console report of a failed run: a line end, then the message and its address.
std::string reportBytes(const std::string& message, const std::string& address);

/// The end of a failure or stop line for a run of `minute` ("1999-01-07 14:00", as the
/// checker's --at takes it) that handled nothing from schedule line `firstLost` on (0 or 1:
/// nothing at all): what was lost for good, and the command that shows it.
std::string lostPart(const std::string& minute, std::uint64_t firstLost);

/// The minute of a test clock's time "YYYY-MM-DD hh:mm:ss[.fraction]", read in UTC; the
/// seconds are below 30 in every test that uses it.
std::string minuteOf(const std::string& time);

/// 14:00 on a Thursday in 1999, a tenth of a second in: the clock most runs are tested at.
inline const std::string at1400 = "1999-01-07 14:00:00.10";

} // namespace nordfalk::testing
