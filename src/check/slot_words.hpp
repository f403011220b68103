// A time slot in words, and whether it ever matches, from the minutes of a day the run's own
// matcher fires it in.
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

/// The two-digit slot meant by a rest that begins with a slot written with one-digit hours
/// or minutes ("7:30#" gives "07:30#", "12:5" gives "12:05#"), or the empty text. Only a
/// slot that would then name a time of day is suggested.
std::string twoDigitSlot(std::string_view rest);

/// "; hours and minutes take two digits: '07:30#'" for such a rest, else the empty text.
std::string twoDigitHint(std::string_view rest);

/// A slot that matches, in words: "every minute", "at minute 05 of every hour",
/// "every minute from 14:00 to 14:59", "daily at 14:05".
std::string slotInWords(std::string_view slot);

/// A slot that matches, in the short words of a day's legend: "every minute", "at :05 of
/// every hour", "every minute from 14:00 to 14:59", "14:05".
std::string slotInShortWords(std::string_view slot);

} // namespace nordfalk
