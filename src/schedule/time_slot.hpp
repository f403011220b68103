// The time-slot matcher: whether an entry fires in the snapshot's minute.
#pragma once

#include "common/clock_snapshot.hpp"
#include "common/text.hpp"

#include <string_view>

namespace nordfalk {

/// Length of a time slot, HH:MM#, at the start of an entry's rest.
inline constexpr std::size_t timeSlotLength = 6;

/// Whether a two-character field of a slot names `clockField`, or is the wildcard "XX".
inline bool slotFieldMatches(char first, char second, const std::string& clockField) {
    const char a = upperCaseChar(first);
    const char b = upperCaseChar(second);
    return (a == 'X' && b == 'X') ||
           (clockField.size() == 2 && a == clockField[0] && b == clockField[1]);
}

/// Whether a time slot of six characters, as it stands at the start of a rest, matches
/// the snapshot's minute: upper-cased, it equals XX:XX#, XX:<minute>#, <hour>:XX# or
/// <hour>:<minute>#. Inline: a run asks it of nearly every line, twice for one that fires.
inline bool slotMatches(std::string_view slot, const ClockSnapshot& snapshot) {
    // The four patterns of a slot come down to: hour field and minute field each either
    // the wildcard or the snapshot's digits, with ":" and "#" in their places.
    return slot.size() == timeSlotLength && slot[2] == ':' && slot[5] == '#' &&
           slotFieldMatches(slot[0], slot[1], snapshot.hourText) &&
           slotFieldMatches(slot[3], slot[4], snapshot.minuteText);
}

/// The entry text of `rest` (a view into it) when its time slot matches the snapshot's
/// minute (slotMatches), else the empty text. A rest shorter than a slot is error 5, whatever the
/// time.
std::string_view matchTimeSlot(std::string_view rest, const ClockSnapshot& snapshot);

} // namespace nordfalk
