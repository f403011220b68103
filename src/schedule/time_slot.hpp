#pragma once

#include "common/clock_snapshot.hpp"

#include <string_view>

namespace nordfalk {

/// Length of a time slot, HH:MM#, at the start of an entry's rest.
inline constexpr std::size_t timeSlotLength = 6;

/// The entry text of `rest` (a view into it) when its time slot matches the snapshot's
/// minute, else the empty text. The slot is upper-cased and must equal XX:XX#, XX:<minute>#,
/// <hour>:XX# or <hour>:<minute>#. A rest shorter than a slot is error 5, whatever the time.
std::string_view matchTimeSlot(std::string_view rest, const ClockSnapshot& snapshot);

} // namespace nordfalk
