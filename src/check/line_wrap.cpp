/*
 * Breaks text into indented lines of limited width, counting characters in UTF-8 and bytes in
 * other sets. wrappedAtBlanks cuts a line into words for wrappedUnits, which joins them with
 * blanks, breaks between units where it can and cuts inside one only when no line holds it.
 */
#include "check/line_wrap.hpp"

namespace nordfalk {

namespace {

// Whether `byte` continues a UTF-8 sequence rather than beginning a character.
bool continuesCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

// The bytes of the first `columns` columns of `text`.
std::size_t bytesOfColumns(std::string_view text, std::size_t columns, bool utf8) {
    if (!utf8) {
        return columns < text.size() ? columns : text.size();
    }
    std::size_t p = 0;
    // Counts only bytes that begin a character and stops at the next beginning, so no character is
    // cut: two columns of "aöb" are 3 bytes.
    for (std::size_t seen = 0; p < text.size(); ++p) {
        if (!continuesCharacter(text[p]) && seen++ == columns) {
            break;
        }
    }
    return p;
}

} // namespace

std::size_t columnsOf(std::string_view text, bool utf8) {
    if (!utf8) {
        return text.size();
    }
    std::size_t columns = 0;
    for (char byte : text) {
        columns += continuesCharacter(byte) ? std::size_t{0} : std::size_t{1};
    }
    return columns;
}

std::string wrappedUnits(const std::vector<std::string_view>& units, bool utf8) {
    std::string lines;
    std::size_t used = 0; // columns of the current line
    // Not the same as used being above 0: after an empty first unit used is still 0, yet a blank
    // must follow.
    bool lineStarted = false;
    auto newLine = [&] {
        lines += '\n';
        lines += wrapIndent;
        used = wrapIndent.size();
    };
    for (std::string_view unit : units) {
        std::size_t columns = columnsOf(unit, utf8);
        // A unit no line holds starts where it stands, so as to fill the lines it takes.
        const bool fitsNowhere = wrapIndent.size() + columns >= lineWidth;
        if (lineStarted) {
            if (used + 1 + columns < lineWidth || (fitsNowhere && used + 2 < lineWidth)) {
                lines += ' ';
                ++used;
            } else {
                newLine();
            }
        }
        lineStarted = true;
        // Ends only if wrapIndent is narrower than lineWidth, as each pass must take at least one
        // column.
        while (used + columns >= lineWidth) {
            const std::size_t bytes = bytesOfColumns(unit, lineWidth - used, utf8);
            lines += unit.substr(0, bytes);
            unit.remove_prefix(bytes);
            columns = columnsOf(unit, utf8);
            newLine();
        }
        lines += unit;
        used += columns;
    }
    return lines + "\n";
}

std::string wrappedAtBlanks(std::string_view line, bool utf8) {
    std::vector<std::string_view> words;
    for (std::size_t start = 0;;) {
        const std::size_t blank = line.find(' ', start);
        // Two blanks in a row give an empty word, so runs of blanks survive where the line is not
        // broken.
        words.push_back(
            line.substr(start, blank == std::string_view::npos ? blank : blank - start));
        if (blank == std::string_view::npos) {
            return wrappedUnits(words, utf8);
        }
        start = blank + 1;
    }
}

} // namespace nordfalk
