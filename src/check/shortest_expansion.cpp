#include "check/shortest_expansion.hpp"

#include "calendar/placeholders.hpp"
#include "common/fatal_error.hpp"
#include "common/text.hpp"
#include "output/message_assembly.hpp"
#include "schedule/word_splitter.hpp"

namespace nordfalk {

ClockSnapshot shortestValuesSnapshot() {
    // Only a value's length decides whether a text passes a limit: no value holds a "#",
    // and none begins or ends with a blank or "@" that could join a run of gaps in the
    // text around it, so a message's fields come out as long with any value of that length.
    ClockSnapshot snapshot;
    for (const Placeholder& placeholder : placeholderTable) {
        snapshot.*placeholder.value = std::string(placeholder.shortest, '0');
    }
    return snapshot;
}

AlwaysTooLong alwaysTooLong(std::string_view text, EntryWrites writes,
                            const std::string& entryNumber, const ClockSnapshot& shortest) {
    AlwaysTooLong result;
    Console nowhere;
    nowhere.broken = true; // the checker shows no "Decoded line: "
    std::string expanded;
    try {
        expanded = expandPlaceholders(text, shortest, nowhere);
    } catch (const FatalError& error) {
        if (error.code != ErrorCode::invalidCall) {
            throw;
        }
        result.expandedText = true;
        return result;
    }
    if (writes != EntryWrites::message) {
        return result; // its one command line is at most a prefix longer than the text
    }
    const std::size_t prefix = exportLine(entryNumber, "").size();
    std::string field = expanded;
    std::string rest;
    for (std::size_t number = 1;; ++number) {
        splitFirstWord(field, rest);
        if (number > 3 && prefix + field.size() > textLimit) {
            result.exportField = number;
            result.exportLineLength = prefix + field.size();
            return result;
        }
        if (rest.empty()) {
            return result;
        }
        field.swap(rest);
    }
}

} // namespace nordfalk
