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
    std::string time;          // the clock, as faketime's "@YYYY-MM-DD hh:mm:ss[.ff]", in UTC
    std::string limits;        // shell commands before the start, such as "ulimit -n 3"
    std::string arguments;     // command-line arguments
    std::string consoleTarget; // "" captures the console; else a shell redirection or pipe
};

/// Whether faketime is there to set the clock of a run.
bool haveFaketime();

/// Starts `program` in `directory` under faketime, through bash, and waits for it.
RunResult runProgram(const std::string& program, const std::string& directory,
                     const RunOptions& options);

/// The banner every run prints first.
std::string bannerBytes();

} // namespace nordfalk::testing
