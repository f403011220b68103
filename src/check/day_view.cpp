/*
 * Prints one day of a schedule as a chart with a legend below it. showDay walks the schedule once:
 * each planned line adds its wrapped legend text, while the walk's plan gathers for each clock
 * face how many entries fire and where a run stops. The chart needs the finished plan, so its
 * cells are filled after the walk, and the legend waits in a string until the chart is written.
 */
#include "check/day_view.hpp"

#include "check/clock_face_plan.hpp"
#include "check/day_chart.hpp"
#include "check/line_wrap.hpp"
#include "check/slot_words.hpp"
#include "common/text.hpp"

#include <vector>

namespace nordfalk {

namespace {

std::string timesText(std::size_t times) {
    switch (times) {
    case 1:
        return "once";
    case 2:
        return "twice";
    default:
        return digitText(times) + " times";
    }
}

// How often the entry fires on the day, where that differs from a day without a change.
std::string changedTimes(const PlannedEntry& planned, const std::vector<RealMinute>& minutes) {
    // Asked first, since the count below would be 0 on such a day and blame a jump ahead.
    if (minutes.empty()) {
        return ", not this day, as the clock skips the day whole";
    }
    std::size_t times = 0;
    for (const RealMinute& minute : minutes) {
        times += planned.reached[clockFaceOf(minute.reading)] ? std::size_t{1} : std::size_t{0};
    }
    // An entry for 02:30 alone reaches one face: a jump over it gives 0 and "not this day", a
    // clock set back across it gives 2 and "twice this day". Equal counts add no words, even on a
    // day with a change.
    if (times == planned.reachedFaces) {
        return {};
    }
    const std::string why =
        times < planned.reachedFaces ? "as the clock jumps ahead" : "as the clock goes back";
    return (times == 0 ? ", not this day, " : ", " + timesText(times) + " this day, ") + why;
}

std::string legendWords(const ClockFacePlan& plan, const PlannedEntry& planned,
                        const std::vector<RealMinute>& minutes, const ShownCharset& charset) {
    const bool fires =
        planned.outcome == EntryOutcome::fires || planned.outcome == EntryOutcome::firesAndStops;
    return entryInWords(
        plan, planned, fires ? slotInShortWords(planned.slot) + changedTimes(planned, minutes) : "",
        charset);
}

} // namespace

void showDay(const std::string& path, const ClockReading& date, const ShownCharset& charset,
             bool colour, Console& out) {
    const std::vector<RealMinute> minutes = minutesOfDate(date);
    PlanningWalk walk{openScheduleFile(path)};
    std::string legend;
    PlannedLine planned;
    while (planNextLine(walk, planned)) {
        legend += wrappedAtBlanks(
            "line " + digitText(planned.line) + ": " +
                (planned.tooLong ? lineTooLongInWords()
                                 : planned.keyword + " " +
                                       legendWords(walk.plan, planned.entry, minutes, charset)),
            charset.charset == Charset::utf8);
    }
    std::vector<ChartMinute> cells;
    cells.reserve(minutes.size());
    for (const RealMinute& minute : minutes) {
        const std::size_t face = clockFaceOf(minute.reading);
        // The plan goes by clock face, so a minute the clock shows twice gets the same mark both
        // times.
        cells.push_back({minute, walk.plan.fired[face], walk.plan.stoppedAt[face]});
    }
    writeConsoleBytes(out, dayChart(cells, date, colour));
    writeConsoleBytes(out, legend);
}

} // namespace nordfalk
