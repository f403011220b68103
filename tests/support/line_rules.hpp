#pragma once

#include "common/text.hpp"

#include <optional>
#include <string>
#include <vector>

namespace nordfalk::testing {

// The line rules, byte by byte: CR LF, CR and LF end a line, NUL is dropped, Ctrl-Z ends
// the file. No lines, when one is longer than a text.
inline std::optional<std::vector<std::string>> linesByTheRule(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] != '\x1A') {
        std::string line;
        bool ended = false;
        while (!ended && i < bytes.size()) {
            char c = bytes[i++];
            if (c == '\x1A') {
                i = bytes.size();
                ended = true;
            } else if (c == '\n') {
                ended = true;
            } else if (c == '\r') {
                if (i < bytes.size() && bytes[i] == '\n') {
                    ++i;
                }
                ended = true;
            } else if (c != '\0') {
                line += c;
            }
        }
        if (line.size() > textLimit) {
            return std::nullopt;
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace nordfalk::testing
