#include "schedule/time_slot.hpp"

#include "common/fatal_error.hpp"
#include "common/text.hpp"

namespace nordfalk {

namespace {

constexpr std::string_view wildcard = "XX";

// Whether a two-character field of the slot names `clockField`, or is the wildcard.
bool fieldMatches(char first, char second, const std::string& clockField) {
    char a = upperCaseChar(first);
    char b = upperCaseChar(second);
    return (a == wildcard[0] && b == wildcard[1]) ||
           (clockField.size() == 2 && a == clockField[0] && b == clockField[1]);
}

} // namespace

bool slotMatches(std::string_view slot, const ClockSnapshot& snapshot) {
    // The four patterns of a slot come down to: hour field and minute field each either
    // the wildcard or the snapshot's digits, with ":" and "#" in their places.
    return slot.size() == timeSlotLength && slot[2] == ':' && slot[5] == '#' &&
           fieldMatches(slot[0], slot[1], snapshot.hourText) &&
           fieldMatches(slot[3], slot[4], snapshot.minuteText);
}

std::string_view matchTimeSlot(std::string_view rest, const ClockSnapshot& snapshot) {
    if (rest.size() < timeSlotLength) {
        raiseFatalError(ErrorCode::invalidCall, FailPlace::timeSlotTooShort);
    }
    if (!slotMatches(rest.substr(0, timeSlotLength), snapshot)) {
        return {};
    }
    return rest.substr(timeSlotLength);
}

} // namespace nordfalk
