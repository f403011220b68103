#pragma once

#include "driver/clock_reading.hpp"

#include <optional>
#include <string_view>

namespace nordfalk {

/// A local date and time as "YYYY-MM-DD HH:MM[:SS]" or "DD.MM.YYYY HH:MM[:SS]"; nothing when
/// the text is neither or names no real date.
std::optional<ClockReading> parseLocalTime(std::string_view text);

/// The instant a local reading stands for (seconds since the epoch, honouring TZ).
std::int64_t instantOf(const ClockReading& reading);

} // namespace nordfalk
