#pragma once

#include "driver/clock_reading.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace nordfalk {

/// A local date and time as "YYYY-MM-DD HH:MM[:SS]" or "DD.MM.YYYY HH:MM[:SS]"; nothing when
/// the text is neither or names no real date.
std::optional<ClockReading> parseLocalTime(std::string_view text);

/// Every instant (seconds since the epoch) at which the local clock (honouring TZ) shows
/// `local`, to the second, earliest first: none in the hour skipped when summer time
/// begins, two in the hour shown twice when it ends.
std::vector<std::int64_t> instantsOf(const ClockReading& local);

/// The offset of local time from UTC at `instant`, in seconds.
std::int64_t utcOffsetAt(std::int64_t instant);

/// For a local time the clock skips: the first instant after the jump over it.
std::int64_t clockJumpOver(const ClockReading& local);

} // namespace nordfalk
