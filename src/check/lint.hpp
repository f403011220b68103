// The checker's lint: every finding of a schedule as a run would meet it.
#pragma once

#include "check/diagnostics.hpp"

#include <string>

namespace nordfalk {

/// Reads the schedule at `path` exactly as a run reads it and reports every finding: entries
/// that stop a run (too short, or a text past a limit whenever it fires), lines a run
/// ignores though they look meant, slots that never match, texts that never fire, expand
/// other than they seem or hold UTF-8, bytes a run drops or never reads. Schedule text in
/// messages is shown converted to `diagnostics.charset`.
/// Columns count the line as a run sees it: NUL bytes dropped, runs of blanks and "@"
/// shrunk. A schedule that cannot be opened or read raises FatalError.
void lintSchedule(const std::string& path, Diagnostics& diagnostics);

} // namespace nordfalk
