#pragma once

#include "common/console.hpp"

#include <cstdint>
#include <string>

namespace nordfalk {

/// One line per entry of the schedule at `path`: line number, keyword, the slot in words,
/// the next time it fires from the instant `reference` (seconds since the epoch) with how
/// far away that is, and the text. Asks the run's own matcher, minute by minute.
/// A schedule that cannot be opened or read raises FatalError.
void explainSchedule(const std::string& path, std::int64_t reference, Console& out);

} // namespace nordfalk
