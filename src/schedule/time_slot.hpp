#pragma once

#include "common/clock_snapshot.hpp"

#include <string>

namespace nordfalk {

/// Length of a time slot, HH:MM#, at the start of an entry's rest.
inline constexpr std::size_t timeSlotLength = 6;

/// The entry text of `rest` when its time slot matches the snapshot's minute, else the
/// empty text. The slot is upper-cased and must equal XX:XX#, XX:<minute>#, <hour>:XX# or
/// <hour>:<minute>#. A rest shorter than a slot is error 5, whatever the time.
std::string matchTimeSlot(const std::string& rest, const ClockSnapshot& snapshot);

} // namespace nordfalk
