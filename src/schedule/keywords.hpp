// The keyword table: each keyword of the schedule and what its entry writes.
#pragma once

#include <array>
#include <string_view>

namespace nordfalk {

/// What a fired entry writes into the import file.
enum class EntryWrites {
    commandLine, // one line: the keyword's import prefix, then the expanded text
    message,     // a whole message: its piece files, an export line per further field, and
                 // the commands that join, clean up and import it
};

/// A keyword of the schedule: the first word of an entry, upper-cased, and what the entry
/// writes when it fires.
struct Keyword {
    std::string_view name;
    EntryWrites writes;
    std::string_view importPrefix; // what stands before the text on a command line
};

/// Every keyword, in the order a first word is tested against them. A new keyword is one
/// row here, and a writer in the run for a new kind of entry; the run, the checker, the
/// early decision on quiet lines and the tests take them from here.
inline constexpr auto keywords = std::to_array<Keyword>({
    {"BAKE", EntryWrites::commandLine, "beacon "},
    {"WALL", EntryWrites::commandLine, "wall "},
    {"EXEC", EntryWrites::commandLine, ""},
    {"SEND", EntryWrites::message, ""},
});

/// The keyword an upper-cased first word names, or nullptr for any other word.
constexpr const Keyword* keywordOf(std::string_view word) {
    for (const Keyword& keyword : keywords) {
        if (word == keyword.name) {
            return &keyword;
        }
    }
    return nullptr;
}

} // namespace nordfalk
