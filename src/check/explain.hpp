// The checker's --explain: each entry's slot in words and the next time it fires.
#pragma once

#include "check/code_page.hpp"
#include "common/console.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace nordfalk {

/// The most firings of each entry --explain lists (--next).
inline constexpr std::size_t mostFiringsListed = 100;

/// One line per entry of the schedule at `path`: line number, keyword, the slot in words,
/// the next `firings` times (1 to mostFiringsListed) it fires from the instant `reference`
/// (seconds since the epoch), each with how far away it is, and the text (converted to
/// `charset`). A time on a day the clock changes carries its offset from UTC. The times
/// are the minutes, however the clock changes on the way, whose clock face the run's own
/// matcher fires the entry at; where runs stop is followed: an entry no run reaches in the
/// minutes it matches is said to be never reached. A schedule that cannot be opened or read
/// raises FatalError.
void explainSchedule(const std::string& path, std::int64_t reference, std::size_t firings,
                     const ShownCharset& charset, Console& out);

} // namespace nordfalk
