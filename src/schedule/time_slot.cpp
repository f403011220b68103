/*
 * Splits an entry's rest into time slot and text, handing back a view past the six slot characters
 * when slotMatches accepts them.
 */
#include "schedule/time_slot.hpp"

#include "common/fatal_error.hpp"
#include "common/text.hpp"

namespace nordfalk {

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
