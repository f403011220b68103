// The snapshot that expands every text to its shortest, for the limits a text always passes.
#pragma once

#include "common/clock_snapshot.hpp"
#include "schedule/keywords.hpp"

#include <string>
#include <string_view>

namespace nordfalk {

/// A snapshot in which every placeholder value is as short as the placeholder table says it
/// ever gets, on any date, at any time and with any free memory: a text expanded with it is
/// as short as that text ever expands.
ClockSnapshot shortestValuesSnapshot();

/// How an entry's text passes a limit whenever the entry fires, whatever the date, time and
/// free memory; a run stops there with error 5.
struct AlwaysTooLong {
    bool expandedText = false;        // the expanded text passes expandedTextLimit
    std::size_t exportField = 0;      // or: the SEND field (4, 5, ...) whose export line passes
    std::size_t exportLineLength = 0; // a text, and the shortest that line ever gets
};

/// Expands `text` with `shortest`, as a run does, and for a message splits it into its fields
/// as message assembly does.
AlwaysTooLong alwaysTooLong(std::string_view text, EntryWrites writes,
                            const std::string& entryNumber, const ClockSnapshot& shortest);

} // namespace nordfalk
