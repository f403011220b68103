// The early decision on quiet lines: a line its first bytes show neither fires nor stops the run.
#pragma once

#include "common/clock_snapshot.hpp"

#include <string_view>

namespace nordfalk {

/// Whether the first bytes of a schedule line already decide, exactly, that the line
/// neither fires nor stops the run: its first word is no keyword, or it is a keyword line
/// whose time slot does not match the snapshot's minute and whose rest is long enough to
/// hold one. `line` is a whole line as takeWholeLine gives it (no byte below 27), of any
/// length; only its first sixteen bytes are looked at. False means only "not decided
/// here": the line then takes the run's full path.
bool isQuietLine(std::string_view line, const ClockSnapshot& snapshot);

} // namespace nordfalk
