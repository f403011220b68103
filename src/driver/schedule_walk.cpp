#include "driver/schedule_walk.hpp"

#include "common/text.hpp"
#include "driver/quiet_line.hpp"
#include "schedule/word_splitter.hpp"

namespace nordfalk {

void cutScheduleLine(ScheduleEntry& entry, std::string_view line) {
    std::string_view first;
    if (splitWithoutShrinking(line, first, entry.rest)) {
        entry.firstWord.assign(first);
    } else {
        // The splitter leaves the part before the "#" where the text was.
        entry.firstWord.assign(line);
        splitFirstWord(entry.firstWord, entry.shrunkRest);
        entry.rest = entry.shrunkRest;
    }
    upperCase(entry.firstWord);
    if (!entry.rest.empty() && entry.rest.back() == '#') {
        entry.rest.remove_suffix(1);
    }
    entry.keyword = keywordOf(entry.firstWord);
}

NextLine lookAtNextLine(ScheduleWalk& walk) {
    // Most lines of a large schedule do not fire in a given minute, and most of those show
    // it in their first bytes: such a line costs little more than finding its end. A line
    // taken whole from the block is there, so the file has not ended before it.
    walk.waitingWhole = takeWholeLine(walk.reader, walk.wholeLine);
    if (walk.waitingWhole) {
        if (walk.quietIn != nullptr && isQuietLine(walk.wholeLine, *walk.quietIn)) {
            ++walk.lineNumber;
            return NextLine::quiet;
        }
        return NextLine::waiting;
    }
    return atScheduleEnd(walk.reader) ? NextLine::end : NextLine::waiting;
}

void takeLine(ScheduleWalk& walk) {
    ++walk.lineNumber;
    std::string_view line = walk.wholeLine;
    if (!walk.waitingWhole) {
        readScheduleLine(walk.reader, walk.readLine, walk.droppedNuls);
        line = walk.readLine;
    } else if (walk.droppedNuls != nullptr) {
        *walk.droppedNuls = {}; // a line taken whole holds no byte below 27
    }
    cutScheduleLine(walk.entry, line);
}

} // namespace nordfalk
