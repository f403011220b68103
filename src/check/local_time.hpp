#pragma once

#include "driver/clock_reading.hpp"

#include <cstdint>
#include <optional>
#include <string>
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

/// For a local time the clock skips, the jump in words: "the clock jumps from 02:00 to 03:00
/// that day", with the dates where it passes midnight ("from 2011-12-30 00:00 to
/// 2011-12-31 00:00"), and saying so when the day of `local` is skipped whole.
std::string clockJumpInWords(const ClockReading& local);

} // namespace nordfalk
