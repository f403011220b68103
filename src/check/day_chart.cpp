/*
 * Turns the minutes of one local date into a text chart and into sentences about its clock
 * changes. dayChart writes the key to the marks and the column heads, has chartRows group the
 * minutes by hour and appendMarks write each row, then adds the sentences of clockChangesOfTheDay.
 * The minutes must come in the order they happen, since both a new row and a clock change are
 * found by comparing a minute with what went before it.
 */
#include "check/day_chart.hpp"

#include "check/line_wrap.hpp"

#include <array>
#include <cstdio>

namespace nordfalk {

namespace {

constexpr std::size_t minutesPerHour = 60;

// A row of the chart: an hour as the clock shows it at one offset from UTC.
struct ChartRow {
    int hour = 0;
    std::int64_t utcOffset = 0;
    bool skipped = false; // the clock never shows this hour on the day
    std::array<char, minutesPerHour> marks{};
};

std::string twoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// "02:00"; the face after 23:59 is 00:00, where a clock set back at midnight would go on.
std::string faceText(std::size_t face) {
    face %= clockFaces;
    return twoDigits(static_cast<int>(face / minutesPerHour)) + ":" +
           twoDigits(static_cast<int>(face % minutesPerHour));
}

std::string dateText(const ClockReading& date) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// A row opens when the hour or the offset differs from the last row's, so an hour shown at two
// offsets gets two rows. With a clock set back from 02:00 to 01:30, the first row for 01 is full
// and the second has blanks in its first 30 cells. The hour and minute index fixed arrays, so they
// must lie in 0 to 23 and 0 to 59.
std::vector<ChartRow> chartRows(const std::vector<ChartMinute>& minutes) {
    std::vector<ChartRow> rows;
    std::array<bool, 24> shown{};
    for (const ChartMinute& minute : minutes) {
        const ClockReading& reading = minute.minute.reading;
        if (rows.empty() || rows.back().hour != reading.hour ||
            rows.back().utcOffset != minute.minute.utcOffset) {
            ChartRow row;
            row.hour = reading.hour;
            row.utcOffset = minute.minute.utcOffset;
            row.marks.fill(absentMark);
            rows.push_back(row);
            shown[static_cast<std::size_t>(reading.hour)] = true;
        }
        rows.back().marks[static_cast<std::size_t>(reading.minute)] = chartMark(minute);
    }
    // An hour the clock skips stands where it would have come.
    for (int hour = 0; hour < 24; ++hour) {
        if (shown[static_cast<std::size_t>(hour)]) {
            continue;
        }
        ChartRow row;
        row.hour = hour;
        row.skipped = true;
        std::size_t at = 0;
        // Puts the skipped hour before the first row whose hour is not smaller: 02 lands between
        // 01 and 03.
        while (at < rows.size() && rows[at].hour < hour) {
            ++at;
        }
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), row);
    }
    return rows;
}

const char* colourOf(char mark) {
    if (mark == stopMark) {
        return "\x1b[1;31m";
    }
    if (mark == noneMark || mark == absentMark) {
        return "";
    }
    return "\x1b[32m";
}

void appendMarks(std::string& chart, const ChartRow& row, bool colour) {
    const char* current = "";
    for (char mark : row.marks) {
        const char* wanted = colour ? colourOf(mark) : "";
        // Compares the text, not the pointers, so codes are written only where the colour changes.
        // The marks "..12!" give two plain dots, one green code for both digits, a reset, red for
        // the stop and a final reset.
        if (std::string_view(wanted) != current) {
            chart += *current != '\0' ? "\x1b[0m" : "";
            chart += wanted;
            current = wanted;
        }
        chart += mark;
    }
    if (*current != '\0') {
        chart += "\x1b[0m";
    }
}

} // namespace

char chartMark(const ChartMinute& minute) {
    // A stop outranks the count, so a minute whose run fires entries before it stops still gets
    // the stop mark.
    if (minute.stoppedAt != 0) {
        return stopMark;
    }
    if (minute.fired == 0) {
        return noneMark;
    }
    if (minute.fired > mostCountedByADigit) {
        return moreMark;
    }
    return static_cast<char>('0' + minute.fired);
}

std::vector<std::string> clockChangesOfTheDay(const std::vector<ChartMinute>& minutes,
                                              const ClockReading& date) {
    std::vector<std::string> changes;
    if (minutes.empty()) {
        changes.push_back("the clock skips " + dateText(date) + " whole: no run starts on it");
        return changes;
    }
    // The face the clock would show next without a change, starting at midnight.
    std::size_t expected = 0;
    for (const ChartMinute& minute : minutes) {
        const std::size_t face = clockFaceOf(minute.minute.reading);
        // When the clock skips from 02:00 to 03:00, 01:59 leaves 120 expected and 180 comes, a
        // jump; when it is set back from 03:00 to 02:00, 180 is expected and 120 comes.
        if (face != expected) {
            changes.push_back(std::string(face > expected ? "the clock jumps from "
                                                          : "the clock goes back from ") +
                              faceText(expected) + " to " + faceText(face));
        }
        expected = face + 1;
    }
    // A day that ends with 23:59 leaves exactly clockFaces here; any less means the clock left out
    // the end of the day.
    if (expected != clockFaces) {
        changes.push_back("the clock jumps from " + faceText(expected) + " into the next day");
    }
    return changes;
}

std::string dayChart(const std::vector<ChartMinute>& minutes, const ClockReading& date,
                     bool colour) {
    // The marks and what they say stay together when the line is wrapped.
    const std::string day = dateText(date) + ",";
    const std::string none = std::string(1, noneMark) + " none fires,";
    const std::string more = std::string(1, moreMark) + " more,";
    const std::string stop = std::string(1, stopMark) + " a run stops";
    // The units go in as views, so the composed strings are named variables that outlive the call.
    std::string chart =
        wrappedUnits({day, "a cell a minute:", none, "1-9 entries fire,", more, stop}, false);
    if (minutes.empty()) {
        return chart + clockChangesOfTheDay(minutes, date).front() + "\n";
    }
    std::vector<RealMinute> realMinutes;
    realMinutes.reserve(minutes.size());
    for (const ChartMinute& minute : minutes) {
        realMinutes.push_back(minute.minute);
    }
    const bool changes = clockChangesOn(realMinutes);
    chart += "    ";
    for (std::size_t tens = 0; tens < minutesPerHour; tens += 10) {
        // Two digits and eight blanks make ten columns, so each head stands over the first of its
        // ten cells.
        chart += twoDigits(static_cast<int>(tens)) + "        ";
    }
    chart.resize(chart.find_last_not_of(' ') + 1);
    chart += '\n';
    for (const ChartRow& row : chartRows(minutes)) {
        chart += twoDigits(row.hour) + "  ";
        if (row.skipped) {
            chart += colour ? "\x1b[2m(skipped)\x1b[0m\n" : "(skipped)\n";
            continue;
        }
        appendMarks(chart, row, colour);
        if (changes) {
            chart += "  " + utcOffsetText(row.utcOffset);
        }
        chart += '\n';
    }
    for (const std::string& change : clockChangesOfTheDay(minutes, date)) {
        chart += change + "\n";
    }
    return chart;
}

} // namespace nordfalk
