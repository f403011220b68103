// The checker on the days the clock changes, against real runs: the next firing --explain
// names and the cells --day shows, in zones that skip an hour, show one twice, change by
// half an hour and skip a day whole.
//
// A run in a minute fires an entry when the clock shows a time its slot names, so the
// answers can change only at the minutes where a slot's matching minutes begin or end.
// The real program runs at each of those, at the minutes on either side and at a sample
// of the rest; --explain is asked from each of them and from a sample; --day once a day.
#include "support/day_view_lines.hpp"
#include "support/run_binary.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace nordfalk::testing {
namespace {

constexpr std::int64_t minute = 60;
constexpr std::size_t minutesPerDay = 24 * 60;

// A minute a run can start in, as the C library shows it in the zone.
struct LocalMinute {
    std::int64_t start = 0;
    std::tm local{};
};

// Local time of `zone` in this process while it lives.
struct ZoneOfThisProcess {
    std::string before;
    bool hadZone = false;
    explicit ZoneOfThisProcess(const std::string& zone) {
        if (const char* tz = std::getenv("TZ"); tz != nullptr) {
            before = tz;
            hadZone = true;
        }
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }
    ~ZoneOfThisProcess() {
        if (hadZone) {
            ::setenv("TZ", before.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ZoneOfThisProcess(const ZoneOfThisProcess&) = delete;
    ZoneOfThisProcess& operator=(const ZoneOfThisProcess&) = delete;
};

std::string dateText(const std::tm& local) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

std::string clockText(const std::tm& local) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %02d:%02d", dateText(local).c_str(), local.tm_hour,
                  local.tm_min);
    return text;
}

// Every minute from the first of local date `firstDay` on, `count` of them. No zone is more
// than 14 hours off UTC, and the zones here keep whole minutes.
std::vector<LocalMinute> minutesFrom(const std::string& firstDay, std::size_t count) {
    std::tm day{};
    std::sscanf(firstDay.c_str(), "%d-%d-%d", &day.tm_year, &day.tm_mon, &day.tm_mday);
    day.tm_year -= 1900;
    day.tm_mon -= 1;
    std::int64_t t = static_cast<std::int64_t>(::timegm(&day)) - 15 * 3600;
    std::vector<LocalMinute> minutes;
    for (; minutes.size() < count; t += minute) {
        LocalMinute m;
        m.start = t;
        std::time_t instant = static_cast<std::time_t>(t);
        ::localtime_r(&instant, &m.local);
        if (!minutes.empty() || dateText(m.local) == firstDay) {
            minutes.push_back(m);
        }
    }
    return minutes;
}

// The rule of a slot: each field is XX or the clock's two digits.
bool slotNames(const std::string& slot, const std::tm& local) {
    auto field = [](const std::string& text, int value) {
        return text == "XX" || std::atoi(text.c_str()) == value;
    };
    return field(slot.substr(0, 2), local.tm_hour) && field(slot.substr(3, 2), local.tm_min);
}

struct Entry {
    std::string slot;   // HH:MM, XX for a wildcard
    std::string words;  // as --explain says it
    bool stops = false; // its text always passes the limit: a run stops where it fires
    // Of a slot that names a minute of every hour, the minutes in which its answers can
    // change are each of its matches: every so many of them is asked, the rest the daily
    // entries at the same minutes ask.
    std::size_t everyNthBlock = 1;
};

// The entries a run in `local` fires, in schedule order, up to one that stops the run.
struct Fired {
    std::vector<std::size_t> entries;
    bool stopped = false;
};

Fired firedAt(const std::vector<Entry>& entries, const std::tm& local) {
    Fired fired;
    for (std::size_t i = 0; i < entries.size() && !fired.stopped; ++i) {
        if (slotNames(entries[i].slot, local)) {
            fired.stopped = entries[i].stops;
            if (!fired.stopped) {
                fired.entries.push_back(i);
            }
        }
    }
    return fired;
}

std::string longText() {
    std::string text;
    for (int i = 0; i < 5459; ++i) {
        text += "%N"; // a weekday name is never shorter than six letters
    }
    return text;
}

std::string textOf(const std::vector<Entry>& entries, std::size_t i) {
    return entries[i].stops ? longText() : "e" + std::to_string(i + 1);
}

std::string distanceText(std::int64_t seconds) {
    if (seconds <= 0) {
        return "now";
    }
    std::int64_t hours = seconds / 3600;
    std::int64_t minutes = seconds % 3600 / 60;
    std::string text = "in ";
    if (hours > 0) {
        text += std::to_string(hours) + "h ";
    }
    return text + (hours > 0 || minutes > 0 ? std::to_string(minutes) + "min"
                                            : std::to_string(seconds) + "s");
}

struct LegendLine {
    std::string day;
    std::string line; // a line of the legend of `nordfalk-check --day DAY`
};

struct Window {
    std::string name;
    std::string zone;
    std::string firstDay; // local date
    std::size_t days;     // asked about; the truth reaches three days further
    std::vector<Entry> entries;
    std::vector<LegendLine> legend;
};

// The local date `days` after `first`.
std::string dateAfter(const std::string& first, std::size_t days) {
    std::tm day{};
    std::sscanf(first.c_str(), "%d-%d-%d", &day.tm_year, &day.tm_mon, &day.tm_mday);
    day.tm_year -= 1900;
    day.tm_mon -= 1;
    day.tm_mday += static_cast<int>(days);
    std::time_t normalised = ::timegm(&day);
    std::tm result{};
    ::gmtime_r(&normalised, &result);
    return dateText(result);
}

// "UTC+02:00" for the offset of `local`.
std::string offsetOf(const std::tm& local) {
    long minutes = (local.tm_gmtoff < 0 ? -local.tm_gmtoff : local.tm_gmtoff) / 60;
    char text[32];
    std::snprintf(text, sizeof text, "UTC%c%02ld:%02ld", local.tm_gmtoff < 0 ? '-' : '+',
                  minutes / 60, minutes % 60);
    return text;
}

// Whether the clock changes on local date `day` (the zone of this process): unless it shows
// every time from 00:00 to 23:59 once, in order, at one offset.
std::vector<LocalMinute> minutesOfDay(const std::string& day) {
    std::tm midnight{};
    std::sscanf(day.c_str(), "%d-%d-%d", &midnight.tm_year, &midnight.tm_mon, &midnight.tm_mday);
    midnight.tm_year -= 1900;
    midnight.tm_mon -= 1;
    const std::int64_t asUtc = static_cast<std::int64_t>(::timegm(&midnight));
    std::vector<LocalMinute> ofDay;
    // No zone is more than 15 hours off UTC, nor a day longer than 26 hours.
    for (std::int64_t t = asUtc - 15 * 3600; t < asUtc + 42 * 3600; t += minute) {
        LocalMinute m;
        m.start = t;
        std::time_t instant = static_cast<std::time_t>(t);
        ::localtime_r(&instant, &m.local);
        if (dateText(m.local) == day) {
            ofDay.push_back(m);
        }
    }
    return ofDay;
}

bool clockChangesOn(const std::string& day) {
    const std::vector<LocalMinute> ofDay = minutesOfDay(day);
    if (ofDay.size() != minutesPerDay) {
        return true;
    }
    for (std::size_t face = 0; face < minutesPerDay; ++face) {
        const std::tm& local = ofDay[face].local;
        if (static_cast<std::size_t>(local.tm_hour * 60 + local.tm_min) != face ||
            local.tm_gmtoff != ofDay.front().local.tm_gmtoff) {
            return true;
        }
    }
    return false;
}

// A minute as --explain names it: with its offset on a day the clock changes.
std::string explainedMinute(const LocalMinute& m, std::map<std::string, bool>& changingDays) {
    const std::string day = dateText(m.local);
    auto known = changingDays.find(day);
    if (known == changingDays.end()) {
        known = changingDays.emplace(day, clockChangesOn(day)).first;
    }
    return clockText(m.local) + (known->second ? " " + offsetOf(m.local) : "");
}

void PrintTo(const Window& window, std::ostream* out) {
    *out << window.name;
}

std::string windowName(const ::testing::TestParamInfo<Window>& window) {
    return window.param.name;
}

class ClockChanges : public ::testing::TestWithParam<Window> {
  protected:
    void SetUp() override {
        const Window& w = GetParam();
        ZoneOfThisProcess zone(w.zone);
        // Up to three firings of a daily entry from the last day asked about.
        minutes = minutesFrom(w.firstDay, (w.days + 3) * minutesPerDay);
        std::string schedule;
        for (std::size_t i = 0; i < w.entries.size(); ++i) {
            schedule += "BAKE#" + w.entries[i].slot + "#" + textOf(w.entries, i) + "\r\n";
            blocks.push_back({});
            for (std::size_t m = 0; m < minutes.size(); ++m) {
                bool named = slotNames(w.entries[i].slot, minutes[m].local);
                bool before = m > 0 && slotNames(w.entries[i].slot, minutes[m - 1].local);
                if (named && !before) {
                    blocks[i].push_back({m, m});
                }
                if (named) {
                    blocks[i].back().second = m;
                }
            }
        }
        writeBytes(directory.file("nordfalk.cfg"), schedule);
        options.timeZone = w.zone;
        options.limits = "export LC_ALL=C";
    }

    std::vector<LocalMinute> minutes;
    // For each entry, the first and last minute of each stretch of minutes its slot names.
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> blocks;
    ScratchDirectory directory;
    RunOptions options;
};

// The truth at the minutes where it can change, and at a sample, is what real runs do.
TEST_P(ClockChanges, RealRunsFireWhatTheSlotsName) {
    const Window& w = GetParam();
    std::set<std::size_t> asked;
    for (std::size_t entry = 0; entry < blocks.size(); ++entry) {
        for (std::size_t b = 0; b < blocks[entry].size(); b += w.entries[entry].everyNthBlock) {
            auto [first, last] = blocks[entry][b];
            asked.insert({first, last, last + 1});
            if (first > 0) {
                asked.insert(first - 1);
            }
        }
    }
    for (std::size_t m = 0; m < minutes.size(); m += 97) {
        asked.insert(m);
    }
    std::vector<std::size_t> at;
    std::vector<std::int64_t> instants;
    for (std::size_t m : asked) {
        if (m < minutes.size()) {
            at.push_back(m);
            instants.push_back(minutes[m].start);
        }
    }
    std::vector<RunResult> runs =
        runAtEach(NORDFALK_BINARY, directory.path, options, instants, "nordfalk.imp");
    for (std::size_t i = 0; i < at.size(); ++i) {
        Fired fired = firedAt(w.entries, minutes[at[i]].local);
        std::string imported;
        for (std::size_t entry : fired.entries) {
            imported += "beacon " + textOf(w.entries, entry) + "\r\n";
        }
        EXPECT_EQ(runs[i].status, fired.stopped ? 5 : 0) << clockText(minutes[at[i]].local);
        EXPECT_EQ(runs[i].console, imported) << clockText(minutes[at[i]].local);
    }
}

// From every minute where an answer can change, and from a sample, --explain names the
// first minute in which a run fires the entry.
TEST_P(ClockChanges, ExplainNamesTheNextRealFiring) {
    const Window& w = GetParam();
    const std::size_t askedUpTo = w.days * minutesPerDay;
    std::set<std::pair<std::size_t, std::int64_t>> asked; // minute, seconds into it
    for (std::size_t entry = 0; entry < blocks.size(); ++entry) {
        for (std::size_t b = 0; b < blocks[entry].size(); b += w.entries[entry].everyNthBlock) {
            auto [first, last] = blocks[entry][b];
            asked.insert({{first, 0}, {first, 30}, {last + 1, 0}});
        }
    }
    for (std::size_t m = 0; m < askedUpTo; m += 127) {
        asked.insert({m, 59});
    }
    std::vector<std::pair<std::size_t, std::int64_t>> at;
    std::vector<std::int64_t> instants;
    for (auto [m, second] : asked) {
        if (m < askedUpTo) {
            at.push_back({m, second});
            instants.push_back(minutes[m].start + second);
        }
    }
    // The next three firings of each entry: the first of each, and those after it on a
    // day the clock changes.
    constexpr std::size_t firingsAsked = 3;
    RunOptions explain = options;
    explain.arguments = "--explain --next " + std::to_string(firingsAsked);
    ZoneOfThisProcess zone(w.zone);
    std::map<std::string, bool> changingDays;
    std::vector<RunResult> answers =
        runAtEach(NORDFALK_CHECK_BINARY, directory.path, explain, instants);
    for (std::size_t i = 0; i < at.size(); ++i) {
        const std::int64_t reference = instants[i];
        std::istringstream lines(answers[i].console);
        std::string line;
        for (std::size_t entry = 0; entry < w.entries.size(); ++entry) {
            std::getline(lines, line);
            std::string expected = "line " + std::to_string(entry + 1) + ": BAKE " +
                                   w.entries[entry].words + "; next ";
            std::size_t next = at[i].first;
            for (std::size_t firing = 0; firing < firingsAsked; ++firing, ++next) {
                while (next < minutes.size()) {
                    const Fired fired = firedAt(w.entries, minutes[next].local);
                    bool fires = fired.entries.end() !=
                                 std::find(fired.entries.begin(), fired.entries.end(), entry);
                    if (fires ||
                        (fired.stopped && slotNames(w.entries[entry].slot, minutes[next].local) &&
                         w.entries[entry].stops)) {
                        break;
                    }
                    ++next;
                }
                ASSERT_LT(next, minutes.size()) << "the truth reaches too short a way";
                expected += (firing == 0 ? "" : ", ") +
                            explainedMinute(minutes[next], changingDays) + " (" +
                            distanceText(minutes[next].start - reference) + ")";
            }
            EXPECT_EQ(line.substr(0, expected.size()), expected)
                << "from " << clockText(minutes[at[i].first].local) << " +" << at[i].second << "s";
        }
    }
}

// Every minute of each day is one cell, in the order the minutes come, marked with what a
// run there does; hours the clock skips are rows that say so, and on the day of a change
// every row names its offset.
TEST_P(ClockChanges, DayShowsEveryMinuteAsRunsDoIt) {
    const Window& w = GetParam();
    for (std::size_t d = 0; d < w.days; ++d) {
        const std::string day = dateAfter(w.firstDay, d);
        RunOptions options2 = options;
        options2.time = "2026-12-22 09:00:00";
        options2.arguments = "--day " + day;
        RunResult result = runProgram(NORDFALK_CHECK_BINARY, directory.path, options2);
        EXPECT_EQ(result.status, 0) << day;
        EXPECT_EQ(result.errors, "") << day;
        EXPECT_EQ(linesTooWide(result.console), std::vector<std::string>{}) << day;
        bool changes = false;
        {
            ZoneOfThisProcess zone(w.zone);
            changes = clockChangesOn(day);
        }
        // Each cell as "HH:MM" and its mark, with the offset where the day has more than one.
        auto cellText = [](int hour, int minuteOfHour, char mark, const std::string& offset) {
            char cell[32];
            std::snprintf(cell, sizeof cell, "%02d:%02d%c", hour, minuteOfHour, mark);
            return std::string(cell) + offset + " ";
        };
        std::string expected;
        std::set<int> hoursShown;
        for (const LocalMinute& m : minutes) {
            if (dateText(m.local) != day) {
                continue;
            }
            Fired fired = firedAt(w.entries, m.local);
            char mark = fired.stopped              ? '!'
                        : fired.entries.empty()    ? '.'
                        : fired.entries.size() > 9 ? '+'
                                                   : static_cast<char>('0' + fired.entries.size());
            expected +=
                cellText(m.local.tm_hour, m.local.tm_min, mark, changes ? offsetOf(m.local) : "");
            hoursShown.insert(m.local.tm_hour);
        }
        std::string shown;
        std::set<int> skipped;
        std::vector<int> rowHours; // every row, a skipped hour's too, in the order shown
        std::istringstream lines(result.console);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.size() < 4 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
                line.compare(2, 2, "  ") != 0) {
                continue;
            }
            const int hour = std::atoi(line.substr(0, 2).c_str());
            rowHours.push_back(hour);
            if (line.substr(4) == "(skipped)") {
                skipped.insert(hour);
                continue;
            }
            EXPECT_EQ(line.size(), changes ? 75u : 64u) << line;
            const std::string offset = line.size() > 66 ? line.substr(66) : "";
            for (std::size_t m = 0; m < 60 && 4 + m < line.size(); ++m) {
                if (line[4 + m] != ' ') {
                    shown += cellText(hour, static_cast<int>(m), line[4 + m], offset);
                }
            }
        }
        EXPECT_EQ(shown, expected) << day;
        std::set<int> notShown;
        for (int hour = 0; hour < 24 && !hoursShown.empty(); ++hour) {
            if (hoursShown.count(hour) == 0) {
                notShown.insert(hour);
            }
        }
        EXPECT_EQ(skipped, notShown) << day;
        // A skipped hour stands where it would have come, the first of the day too.
        for (std::size_t r = 0; r < rowHours.size(); ++r) {
            if (skipped.count(rowHours[r]) != 0) {
                EXPECT_TRUE(r == 0 || rowHours[r - 1] < rowHours[r]) << result.console;
                EXPECT_TRUE(r + 1 == rowHours.size() || rowHours[r + 1] > rowHours[r])
                    << result.console;
            }
        }
        for (const LegendLine& legend : w.legend) {
            if (legend.day == day) {
                EXPECT_NE(unwrapped(result.console).find(legend.line + "\n"), std::string::npos)
                    << legend.line << "\nin\n"
                    << result.console;
            }
        }
    }
}

// The compiled zones of the system, each once: a zone linked under several names is read
// under the first of them.
std::vector<std::string> systemZones() {
    const std::string base = "/usr/share/zoneinfo/";
    std::vector<std::string> zones;
    std::set<std::string> contents;
    std::vector<std::string> folders{""};
    while (!folders.empty()) {
        const std::string folder = folders.back();
        folders.pop_back();
        for (const std::string& name : listDirectory(base + folder)) {
            const std::string zone = folder + name;
            struct stat status {};
            if (::stat((base + zone).c_str(), &status) != 0) {
                continue;
            }
            if (S_ISDIR(status.st_mode)) {
                if (zone != "posix" && zone != "right") {
                    folders.push_back(zone + "/");
                }
                continue;
            }
            const std::string bytes = readBytes(base + zone);
            if (bytes.rfind("TZif", 0) == 0 && contents.insert(bytes).second) {
                zones.push_back(zone);
            }
        }
    }
    std::sort(zones.begin(), zones.end());
    return zones;
}

// The local dates on which the clock of this process's zone changes at local midnight (the
// time before the change or after it is 00:00) in 2000 to 2030, and the dates between.
std::set<std::string> datesOfChangesAtMidnight() {
    std::tm first{};
    first.tm_year = 100;
    first.tm_mday = 1;
    std::tm last{};
    last.tm_year = 131;
    last.tm_mday = 1;
    const std::int64_t end = static_cast<std::int64_t>(::timegm(&last));
    auto offsetAt = [](std::int64_t t) {
        std::time_t instant = static_cast<std::time_t>(t);
        std::tm local{};
        ::localtime_r(&instant, &local);
        return local.tm_gmtoff;
    };
    std::set<std::string> dates;
    // Changes lie months apart: a day's step finds each, and halving finds its second.
    constexpr std::int64_t day = 86400;
    for (std::int64_t t = static_cast<std::int64_t>(::timegm(&first)) - day; t < end; t += day) {
        if (offsetAt(t) == offsetAt(t + day)) {
            continue;
        }
        std::int64_t before = t;
        std::int64_t after = t + day;
        while (after - before > 1) {
            const std::int64_t middle = before + (after - before) / 2;
            (offsetAt(middle) == offsetAt(t) ? before : after) = middle;
        }
        std::tm justBefore{};
        std::tm justAfter{};
        const std::time_t b = static_cast<std::time_t>(after - 1);
        const std::time_t a = static_cast<std::time_t>(after);
        ::localtime_r(&b, &justBefore);
        ::localtime_r(&a, &justAfter);
        const bool atMidnight =
            (justAfter.tm_hour == 0 && justAfter.tm_min == 0 && justAfter.tm_sec == 0) ||
            (justBefore.tm_hour == 23 && justBefore.tm_min == 59 && justBefore.tm_sec == 59);
        if (!atMidnight || justAfter.tm_year < 100 || justAfter.tm_year > 130) {
            continue;
        }
        std::string date = dateText(justBefore);
        const std::string lastDate = dateText(justAfter);
        for (int step = 1; date < lastDate && step < 3; ++step) {
            dates.insert(date);
            date = dateAfter(dateText(justBefore), static_cast<std::size_t>(step));
        }
        dates.insert(lastDate);
    }
    return dates;
}

// The rows --day shows for a day of `ofDay`, an hour at an offset each, in the order they
// come: "02 UTC+01:00".
std::string rowsOfDay(const std::vector<LocalMinute>& ofDay) {
    std::string rows;
    for (std::size_t m = 0; m < ofDay.size(); ++m) {
        const std::tm& local = ofDay[m].local;
        if (m == 0 || local.tm_hour != ofDay[m - 1].local.tm_hour ||
            local.tm_gmtoff != ofDay[m - 1].local.tm_gmtoff) {
            char hour[8];
            std::snprintf(hour, sizeof hour, "%02d", local.tm_hour);
            rows += std::string(hour) + " " + offsetOf(local) + "\n";
        }
    }
    return rows;
}

// Every change of the clock at local midnight in 2000 to 2030 in the system's zone data, as
// the C library reads it: on each day such a change alters, --day shows every hour's row
// with its offset (a skipped hour where it would have come), within 80 columns, and
// --explain, asked at the first minute of the day, names that minute with its offset.
// The answers depend on the day's rows alone, so one day of each kind of rows is asked.
TEST(ClockChangesAtMidnight, EveryOneInTheZoneDataShowsItsOffsets) {
    struct Day {
        std::string zone;
        std::string date;
        std::vector<LocalMinute> minutes;
        std::string rows;
    };
    std::map<std::string, std::vector<Day>> byZone;
    std::set<std::string> kinds;
    std::size_t changedDays = 0;
    for (const std::string& zone : systemZones()) {
        ZoneOfThisProcess inZone(zone);
        for (const std::string& date : datesOfChangesAtMidnight()) {
            if (!clockChangesOn(date)) {
                continue;
            }
            ++changedDays;
            Day day{zone, date, minutesOfDay(date), {}};
            day.rows = rowsOfDay(day.minutes);
            if (!day.minutes.empty() && kinds.insert(day.rows).second) {
                byZone[zone].push_back(day);
            }
        }
    }
    ScratchDirectory directory;
    writeBytes(directory.file("nordfalk.cfg"), "BAKE#XX:XX#x\r\n");
    for (const auto& [zone, days] : byZone) {
        std::vector<std::int64_t> instants;
        for (const Day& day : days) {
            instants.push_back(day.minutes.front().start);
        }
        RunOptions options;
        options.timeZone = zone;
        options.limits = "export LC_ALL=C";
        options.arguments = "--day";
        std::vector<RunResult> charts =
            runAtEach(NORDFALK_CHECK_BINARY, directory.path, options, instants);
        options.arguments = "--explain";
        std::vector<RunResult> explained =
            runAtEach(NORDFALK_CHECK_BINARY, directory.path, options, instants);
        for (std::size_t d = 0; d < days.size(); ++d) {
            const Day& day = days[d];
            const std::string where = zone + " " + day.date;
            EXPECT_EQ(charts[d].status, 0) << where;
            EXPECT_EQ(linesTooWide(charts[d].console), std::vector<std::string>{}) << where;
            std::string shownRows;
            std::vector<std::pair<int, bool>> rows; // hour, skipped
            std::istringstream lines(charts[d].console);
            for (std::string line; std::getline(lines, line);) {
                if (line.size() < 4 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
                    line.compare(2, 2, "  ") != 0) {
                    continue;
                }
                const int hour = std::atoi(line.substr(0, 2).c_str());
                rows.emplace_back(hour, line.substr(4) == "(skipped)");
                if (!rows.back().second) {
                    ASSERT_EQ(line.size(), 75u) << where << "\n" << charts[d].console;
                    shownRows += line.substr(0, 2) + " " + line.substr(66) + "\n";
                }
            }
            EXPECT_EQ(shownRows, day.rows) << where << "\n" << charts[d].console;
            // A skipped hour stands between the hours before and after it.
            for (std::size_t r = 0; r < rows.size(); ++r) {
                if (rows[r].second) {
                    EXPECT_TRUE(r == 0 || rows[r - 1].first < rows[r].first) << where;
                    EXPECT_TRUE(r + 1 == rows.size() || rows[r + 1].first > rows[r].first) << where;
                }
            }
            EXPECT_EQ(explained[d].console,
                      "line 1: BAKE every minute; next " + clockText(day.minutes.front().local) +
                          " " + offsetOf(day.minutes.front().local) + " (now); text \"x\"\n")
                << where;
        }
    }
    // A few hundred such days in the zone data of these years.
    EXPECT_GT(changedDays, 100u);
    EXPECT_GT(kinds.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfChange, ClockChanges,
    ::testing::Values(
        Window{"BerlinForward",
               "Europe/Berlin",
               "2026-03-28",
               3,
               {{"01:59", "daily at 01:59"},
                {"02:00", "daily at 02:00"},
                {"02:30", "daily at 02:30"},
                {"02:54", "daily at 02:54"},
                {"03:00", "daily at 03:00"},
                {"14:00", "daily at 14:00"},
                {"02:XX", "every minute from 02:00 to 02:59"},
                {"02:15", "daily at 02:15", true}},
               {{"2026-03-28", "line 6: BAKE 14:00; text \"e6\""},
                {"2026-03-29", "line 1: BAKE 01:59; text \"e1\""},
                {"2026-03-29", "line 3: BAKE 02:30, not this day, as the clock jumps ahead; "
                               "text \"e3\""},
                {"2026-03-29", "line 7: BAKE every minute from 02:00 to 02:59, not this day, as "
                               "the clock jumps ahead; text \"e7\""},
                {"2026-03-29", "the clock jumps from 02:00 to 03:00"}}},
        Window{"BerlinBack",
               "Europe/Berlin",
               "2026-10-24",
               3,
               {{"01:59", "daily at 01:59"},
                {"02:30", "daily at 02:30"},
                {"02:59", "daily at 02:59"},
                {"03:00", "daily at 03:00"},
                {"14:00", "daily at 14:00"},
                {"02:XX", "every minute from 02:00 to 02:59"},
                {"XX:30", "at minute 30 of every hour", false, 7}},
               {{"2026-10-25", "line 2: BAKE 02:30, twice this day, as the clock goes back; "
                               "text \"e2\""},
                {"2026-10-25", "line 6: BAKE every minute from 02:00 to 02:59, 120 times this "
                               "day, as the clock goes back; text \"e6\""},
                {"2026-10-25", "line 7: BAKE at :30 of every hour, 25 times this day, as the "
                               "clock goes back; text \"e7\""},
                {"2026-10-25", "the clock goes back from 03:00 to 02:00"},
                {"2026-10-26", "line 7: BAKE at :30 of every hour; text \"e7\""}}},
        Window{"ApiaSkipsADay",
               "Pacific/Apia",
               "2011-12-29",
               3,
               {{"00:00", "daily at 00:00"},
                {"12:00", "daily at 12:00"},
                {"23:59", "daily at 23:59"},
                {"12:XX", "every minute from 12:00 to 12:59"}},
               {{"2011-12-30", "line 2: BAKE 12:00, not this day, as the clock skips the day "
                               "whole; text \"e2\""},
                {"2011-12-30", "the clock skips 2011-12-30 whole: no run starts on it"},
                {"2011-12-31", "line 4: BAKE every minute from 12:00 to 12:59; text \"e4\""}}},
        Window{"LordHoweForwardHalfAnHour",
               "Australia/Lord_Howe",
               "2026-10-03",
               3,
               {{"01:59", "daily at 01:59"},
                {"02:15", "daily at 02:15"},
                {"02:30", "daily at 02:30"},
                {"02:XX", "every minute from 02:00 to 02:59"}},
               {{"2026-10-04", "line 2: BAKE 02:15, not this day, as the clock jumps ahead; "
                               "text \"e2\""},
                {"2026-10-04", "line 4: BAKE every minute from 02:00 to 02:59, 30 times this "
                               "day, as the clock jumps ahead; text \"e4\""},
                {"2026-10-04", "the clock jumps from 02:00 to 02:30"}}},
        Window{"SantiagoBackAtMidnight",
               "America/Santiago",
               "2022-04-01",
               3,
               {{"00:30", "daily at 00:30"},
                {"23:XX", "every minute from 23:00 to 23:59"},
                {"23:59", "daily at 23:59"}},
               {{"2022-04-02", "line 2: BAKE every minute from 23:00 to 23:59, 120 times this "
                               "day, as the clock goes back; text \"e2\""},
                {"2022-04-02", "line 3: BAKE 23:59, twice this day, as the clock goes back; "
                               "text \"e3\""},
                {"2022-04-02", "the clock goes back from 00:00 to 23:00"}}},
        // The jump at midnight: the day begins with the hour it skips.
        Window{"SaoPauloForwardAtMidnight",
               "America/Sao_Paulo",
               "2018-11-03",
               3,
               {{"00:30", "daily at 00:30"},
                {"00:XX", "every minute from 00:00 to 00:59"},
                {"01:00", "daily at 01:00"},
                {"XX:00", "at minute 00 of every hour", false, 7}},
               {{"2018-11-04", "line 1: BAKE 00:30, not this day, as the clock jumps ahead; "
                               "text \"e1\""},
                {"2018-11-04", "line 4: BAKE at :00 of every hour, 23 times this day, as the "
                               "clock jumps ahead; text \"e4\""},
                {"2018-11-04", "the clock jumps from 00:00 to 01:00"}}},
        Window{"SantiagoForwardAtMidnight",
               "America/Santiago",
               "2025-09-06",
               3,
               {{"00:30", "daily at 00:30"},
                {"00:XX", "every minute from 00:00 to 00:59"},
                {"23:59", "daily at 23:59"}},
               {{"2025-09-07", "line 2: BAKE every minute from 00:00 to 00:59, not this day, as "
                               "the clock jumps ahead; text \"e2\""},
                {"2025-09-07", "the clock jumps from 00:00 to 01:00"}}},
        Window{
            "TehranForwardAtMidnight",
            "Asia/Tehran",
            "2021-03-21",
            3,
            {{"00:00", "daily at 00:00"}, {"00:59", "daily at 00:59"}, {"01:00", "daily at 01:00"}},
            {{"2021-03-22", "line 1: BAKE 00:00, not this day, as the clock jumps ahead; "
                            "text \"e1\""},
             {"2021-03-22", "the clock jumps from 00:00 to 01:00"}}},
        Window{"LordHoweBackHalfAnHour",
               "Australia/Lord_Howe",
               "2026-04-04",
               3,
               {{"01:29", "daily at 01:29"},
                {"01:45", "daily at 01:45"},
                {"02:00", "daily at 02:00"},
                {"01:XX", "every minute from 01:00 to 01:59"}},
               {{"2026-04-05", "line 2: BAKE 01:45, twice this day, as the clock goes back; "
                               "text \"e2\""},
                {"2026-04-05", "line 4: BAKE every minute from 01:00 to 01:59, 90 times this "
                               "day, as the clock goes back; text \"e4\""},
                {"2026-04-05", "the clock goes back from 02:00 to 01:30"}}}),
    windowName);

} // namespace
} // namespace nordfalk::testing
