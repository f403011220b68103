// The exit statuses of nordfalk-edit.
#pragma once

#include <array>

namespace nordfalk {

/// How nordfalk-edit ends.
inline constexpr int editStatusDone = 0;  // saved, unchanged, or listed
inline constexpr int statusNotSaved = 1;  // refused, failed, stopped, or left without saving
inline constexpr int editStatusUsage = 2; // a usage error

/// Every such status, for the documents that list them and the test that holds them to it.
inline constexpr auto editExitStatuses = std::to_array<int>({
    editStatusDone,
    statusNotSaved,
    editStatusUsage,
});

} // namespace nordfalk
