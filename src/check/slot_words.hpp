#pragma once

#include "common/clock_snapshot.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nordfalk {

/// Every minute of a day as a run's snapshot sees it, for asking the run's own matcher
/// which minutes a slot fires in; answers are remembered per slot.
struct MinutesOfADay {
    std::vector<ClockSnapshot> minutes; // 00:00 to 23:59
    std::map<std::string, bool> everMatches;
};

MinutesOfADay minutesOfADay();

/// Whether the six-character `slot` fires in any minute of the day.
bool slotEverMatches(MinutesOfADay& day, const std::string& slot);

/// Why a slot that never matches does not, in words.
std::string whySlotNeverMatches(std::string_view slot);

/// A slot that matches, in words: "every minute", "at minute 05 of every hour",
/// "every minute from 14:00 to 14:59", "daily at 14:05".
std::string slotInWords(std::string_view slot);

} // namespace nordfalk
