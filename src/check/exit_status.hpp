// The exit statuses of nordfalk-check.
#pragma once

#include <array>

namespace nordfalk {

/// How nordfalk-check ends, besides a preview, which ends as the run it shows.
inline constexpr int checkStatusClean = 0;    // no error (nor warning, with --strict)
inline constexpr int checkStatusFindings = 1; // errors found (or warnings, with --strict)
inline constexpr int checkStatusUsage = 2;    // a usage error, an unreadable file, no scratch

/// Every such status, for the documents that list them and the test that holds them to it.
inline constexpr auto checkExitStatuses = std::to_array<int>({
    checkStatusClean,
    checkStatusFindings,
    checkStatusUsage,
});

} // namespace nordfalk
