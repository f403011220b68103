// The exit statuses of nordfalk besides the error codes.
#pragma once

#include "driver/run_directory.hpp"

#include <array>

namespace nordfalk {

/// How a start of nordfalk ends, besides the error code of a failed run (which is its exit
/// status) and a stop signal (by which it ends).
inline constexpr int statusGoodRun = 0;
inline constexpr int statusAnswerNotWritten = 1; // --help or --version could not be written
inline constexpr int statusUsage = 2;            // an option the program does not take
inline constexpr int statusNoNullDevice = 72;    // no /dev/null for a closed standard descriptor

/// Every such status, for the documents that list them and the test that holds them to it.
inline constexpr auto runExitStatuses = std::to_array<int>({
    statusGoodRun,
    statusAnswerNotWritten,
    statusUsage,
    statusNoNullDevice,
    statusRefusedAsRoot,
});

} // namespace nordfalk
