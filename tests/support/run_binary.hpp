#pragma once

#include "support/scratch_directory.hpp"

#include <string>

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
};

/// The test clock's setting for `time` ("YYYY-MM-DD hh:mm:ss[.fraction]", UTC): seconds
/// since the epoch, then the fraction as written. Fails the test for any other form.
std::string testClockValue(const std::string& time);

/// Starts `program` in `directory` through bash, with the test clock preloaded and set to
/// `options.time`, and waits for it.
RunResult runProgram(const std::string& program, const std::string& directory,
                     const RunOptions& options);

/// The banner every run prints first.
std::string bannerBytes();

/// The console report of a failed run: a line end, then the message and its address.
std::string reportBytes(const std::string& message, const std::string& address);

/// 14:00 on a Thursday in 1999, a tenth of a second in: the clock most runs are tested at.
inline const std::string at1400 = "1999-01-07 14:00:00.10";

} // namespace nordfalk::testing
