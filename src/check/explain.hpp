// The checker's --explain: each entry's slot in words and the next time it fires.
#pragma once

#include "check/code_page.hpp"
#include "common/console.hpp"

#include <cstdint>
#include <string>

namespace nordfalk {

/// One line per entry of the schedule at `path`: line number, keyword, the slot in words,
/// the next time it fires from the instant `reference` (seconds since the epoch) with how
/// far away that is, and the text (converted to `charset`). The next time is the first
/// minute, however the clock changes on the way, whose clock face the run's own matcher
/// fires the entry at; where runs stop is followed: an entry no run reaches in the minutes
/// it matches is said to be never reached. A schedule that cannot be opened or read raises
/// FatalError.
void explainSchedule(const std::string& path, std::int64_t reference, const ShownCharset& charset,
                     Console& out);

} // namespace nordfalk
