/*
 * Measures output line by line and undoes its wrapping, with one column counter behind both.
 */
#include "support/day_view_lines.hpp"

#include <sstream>

namespace nordfalk::testing {

namespace {

std::size_t columnsOf(const std::string& line, bool utf8) {
    std::size_t columns = 0;
    for (char byte : line) {
        // A UTF-8 continuation byte (10xxxxxx) adds no column, so a two-byte character counts
        // once.
        columns += utf8 && (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U ? 0 : 1;
    }
    return columns;
}

} // namespace

std::vector<std::string> linesTooWide(const std::string& output, bool utf8) {
    std::vector<std::string> wide;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (columnsOf(line, utf8) > terminalColumns) {
            wide.push_back(line);
        }
    }
    return wide;
}

std::string unwrapped(const std::string& output) {
    const std::string indent = "    ";
    const std::string minuteColumns = "    00        10        20        30        40        50";
    std::string joined;
    std::size_t lastLineColumns = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // The first line has nothing to join, so it stays as it is even when indented.
        if (!joined.empty() && line.rfind(indent, 0) == 0 && line != minuteColumns) {
            joined.pop_back(); // the line end
            joined += lastLineColumns == terminalColumns ? "" : " ";
            joined += line.substr(indent.size());
        } else {
            joined += line;
        }
        // Measured on the line as read, indent included, not on the joined text: a line of 80
        // bytes is continued straight on, one of 79 gets a blank.
        lastLineColumns = columnsOf(line, false);
        joined += '\n';
    }
    return joined;
}

} // namespace nordfalk::testing
