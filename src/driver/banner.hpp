// The run's banner on the console.
#pragma once

#include "common/console.hpp"

namespace nordfalk {

/// Writes the banner: an empty line, "NordFalk V<version> von <address>", an empty line.
void printBanner(Console& console);

} // namespace nordfalk
