// The word splitter: a line cut at its first "#" after runs of blanks and "@" are shrunk.
#pragma once

#include <string>
#include <string_view>

namespace nordfalk {

/// Cuts `text` at its first "#". Runs of blanks and "@" (mixed in any order) are first
/// shrunk to their first character; then `text` keeps the part before the "#" and `rest`
/// receives the part after it. A text without "#" stays exactly as it was, runs and all,
/// and `rest` becomes empty. `text` and `rest` must be different variables.
void splitFirstWord(std::string& text, std::string& rest);

/// splitFirstWord where shrinking changes nothing, without copying: when `text` holds a "#"
/// and no gap follows a gap, `first` and `rest` become views into it and the result is
/// true. Otherwise false, and only splitFirstWord gives the parts.
bool splitWithoutShrinking(std::string_view text, std::string_view& first, std::string_view& rest);

} // namespace nordfalk
