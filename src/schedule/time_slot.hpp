#pragma once

#include "common/clock_snapshot.hpp"

#include <string_view>

namespace nordfalk {

/// Length of a time slot, HH:MM#, at the start of an entry's rest.
inline constexpr std::size_t timeSlotLength = 6;

/// Whether a time slot of six characters, as it stands at the start of a rest, matches
/// the snapshot's minute: upper-cased, it equals XX:XX#, XX:<minute>#, <hour>:XX# or
/// <hour>:<minute>#.
bool slotMatches(std::string_view slot, const ClockSnapshot& snapshot);

/// The entry text of `rest` (a view into it) when its time slot matches the snapshot's
/// minute (slotMatches), else the empty text. A rest shorter than a slot is error 5, whatever the
/// time.
std::string_view matchTimeSlot(std::string_view rest, const ClockSnapshot& snapshot);

} // namespace nordfalk
