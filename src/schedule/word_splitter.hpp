#pragma once

#include <string>

namespace nordfalk {

/// Cuts `text` at its first "#". Runs of blanks and "@" (mixed in any order) are first
/// shrunk to their first character; then `text` keeps the part before the "#" and `rest`
/// receives the part after it. A text without "#" stays exactly as it was, runs and all,
/// and `rest` becomes empty. `text` and `rest` must be different variables.
void splitFirstWord(std::string& text, std::string& rest);

} // namespace nordfalk
