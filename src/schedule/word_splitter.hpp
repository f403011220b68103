// The word splitter: a line cut at its first "#" after runs of blanks and "@" are shrunk.
#pragma once

#include "common/byte_scan.hpp"

#include <string>
#include <string_view>

namespace nordfalk {

/// What ends a field of a schedule line or a SEND text.
inline constexpr char fieldSeparator = '#';

/// Cuts `text` at its first "#". Runs of blanks and "@" (mixed in any order) are first
/// shrunk to their first character; then `text` keeps the part before the "#" and `rest`
/// receives the part after it. A text without "#" stays exactly as it was, runs and all,
/// and `rest` becomes empty. `text` and `rest` must be different variables.
void splitFirstWord(std::string& text, std::string& rest);

/// splitFirstWord where shrinking changes nothing, without copying: when `text` holds a "#"
/// and no gap follows a gap, `first` and `rest` become views into it and the result is
/// true. Otherwise false, and only splitFirstWord gives the parts. Defined here: it is on
/// the path of every schedule line, and a run that inlined more elsewhere stopped inlining
/// it (48 instructions a firing line).
inline bool splitWithoutShrinking(std::string_view text, std::string_view& first,
                                  std::string_view& rest) {
    const std::size_t cut = text.find(fieldSeparator);
    if (cut == std::string_view::npos || findRepeatedGap(text.data(), text.size()) < text.size()) {
        return false;
    }
    first = text.substr(0, cut);
    rest = text.substr(cut + 1);
    return true;
}

/// splitFirstWord on a text that shrinking leaves as it is, without copying: returns the
/// part of `text` before its first "#" and moves `text` on to the part after it (to the
/// empty text when it holds no "#"; the field is then the whole text). Assumes no gap
/// follows a gap in `text`, as in every rest splitFirstWord gives: applied again and again
/// to such a rest it gives its fields one by one, and the whole loop reads each byte once.
std::string_view cutShrunkField(std::string_view& text);

} // namespace nordfalk
