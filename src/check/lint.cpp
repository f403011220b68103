#include "check/lint.hpp"

#include "calendar/placeholders.hpp"
#include "check/code_page.hpp"
#include "check/shortest_expansion.hpp"
#include "check/slot_words.hpp"
#include "common/fatal_error.hpp"
#include "common/schedule_reader.hpp"
#include "common/text.hpp"
#include "driver/run_schedule.hpp"
#include "driver/schedule_walk.hpp"
#include "schedule/time_slot.hpp"
#include "schedule/word_splitter.hpp"

#include <cstdio>
#include <sys/stat.h>

namespace nordfalk {

namespace {

constexpr std::string_view stopsTheRun = ": a run stops here with error 5 and no later entry fires";
constexpr std::string_view stopsWhenFired =
    ": whenever the entry fires, a run stops here with error 5 and no later entry fires";

// What lint works out once for the whole schedule: every minute of a day, for the matcher,
// and the shortest value of every placeholder, for the limits.
struct LintState {
    MinutesOfADay day = minutesOfADay();
    ClockSnapshot shortest = shortestValuesSnapshot();
};

// Schedule text in quotes, in the user's character set.
std::string quoted(const Diagnostics& diagnostics, std::string_view text) {
    // Built by appending: g++ 12 at -O3 takes "'" + a temporary for an overlapping copy
    // (-Wrestrict) and stops the optimised build.
    std::string shown = "'";
    shown += shownText(text, diagnostics.charset);
    shown += '\'';
    return shown;
}

// Whether `word` is `keyword` with one letter too many, too few, wrong or swapped.
bool oneSlipAway(std::string_view word, std::string_view keyword) {
    if (word == keyword) {
        return false;
    }
    std::size_t a = word.size();
    std::size_t b = keyword.size();
    if (a + 1 < b || b + 1 < a) {
        return false;
    }
    std::size_t prefix = 0;
    while (prefix < a && prefix < b && word[prefix] == keyword[prefix]) {
        ++prefix;
    }
    std::string_view w = word.substr(prefix);
    std::string_view k = keyword.substr(prefix);
    if (a == b) {
        return w.substr(1) == k.substr(1) ||
               (w.size() >= 2 && w[0] == k[1] && w[1] == k[0] && w.substr(2) == k.substr(2));
    }
    return a > b ? w.substr(1) == k : w == k.substr(1);
}

// The keyword a first word that names none was probably meant to be, or the empty text.
std::string_view meantKeyword(const std::string& word) {
    std::size_t first = word.find_first_not_of(' ');
    std::size_t last = word.find_last_not_of(' ');
    std::string_view trimmed = first == std::string::npos
                                   ? std::string_view()
                                   : std::string_view(word).substr(first, last - first + 1);
    for (const Keyword& keyword : keywords) {
        if (trimmed == keyword.name || oneSlipAway(trimmed, keyword.name)) {
            return keyword.name;
        }
    }
    return {};
}

void lintPlaceholders(Diagnostics& diagnostics, std::uint64_t line, std::size_t column,
                      std::string_view text) {
    for (std::size_t p = 0; p < text.size(); ++p) {
        if (text[p] != '%') {
            continue;
        }
        if (p + 1 == text.size()) {
            report(diagnostics, line, column + p, Severity::warning,
                   "'%' at the end of the text is dropped");
            return;
        }
        char next = text[++p];
        char letter = upperCaseChar(next);
        if (next != '%' && placeholderOf(next) == nullptr) {
            std::string message = quoted(diagnostics, text.substr(p - 1, 2)) +
                                  " names no placeholder: it gives " +
                                  quoted(diagnostics, std::string_view(&letter, 1));
            report(diagnostics, line, column + p - 1, Severity::warning, message);
        }
    }
}

void reportCtrlZ(Diagnostics& diagnostics, const ScheduleReader& reader, std::uint64_t line,
                 std::size_t column) {
    struct stat status {};
    if (::fstat(reader.fd, &status) != 0) {
        return;
    }
    auto after = static_cast<std::uint64_t>(status.st_size) - consumedBytes(reader);
    if (after > 0) {
        report(diagnostics, line, column, Severity::warning,
               "Ctrl-Z ends the schedule here: the " + digitText(after) +
                   (after == 1 ? " byte" : " bytes") + " after it are never read");
    }
}

// A file name as one word of the shell, quoted only where the shell would split or read it.
std::string shellWord(const std::string& name) {
    if (!name.empty() &&
        name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                               "0123456789._/-+") == std::string::npos) {
        return name;
    }
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// The conversion to code page 437 for any UTF-8 text. A schedule goes through nordfalk-edit,
// which installs it in one rename with its owner and mode kept (a file written by root
// under umask 077 would stop every run); any other file into a new file, which is moved
// over it only once iconv has converted all of it. Either way a character that code page
// 437 has no form for becomes a look-alike ("EUR") or "?" instead of stopping the
// conversion, and a file that mixes both sets is refused whole.
std::string conversionRecipe(const std::string& fileName) {
    if (fileName == standardInputName) {
        return "iconv -f UTF-8 -t CP437//TRANSLIT"; // a filter, as the schedule came
    }
    const std::size_t slash = fileName.rfind('/');
    if (fileName.substr(slash == std::string::npos ? 0 : slash + 1) == scheduleFileName) {
        std::string recipe = "LC_ALL=C.UTF-8 nordfalk-edit --install " + shellWord(fileName);
        if (slash != std::string::npos) {
            recipe += " " + shellWord(slash == 0 ? "/" : fileName.substr(0, slash));
        }
        return recipe;
    }
    const std::string file = shellWord(fileName);
    const std::string converted = shellWord(fileName + ".new");
    return "iconv -f UTF-8 -t CP437//TRANSLIT " + file + " > " + converted + " && mv " + converted +
           " " + file;
}

// An editor that writes UTF-8 turns "ö" into two bytes, which the mailbox system, reading
// code page 437, shows as two box-drawing characters.
void lintUtf8(Diagnostics& diagnostics, std::uint64_t line, std::size_t column,
              std::string_view text) {
    for (std::size_t p = 0; p < text.size(); ++p) {
        std::size_t length = utf8SequenceAt(text, p);
        if (length == 0) {
            continue;
        }
        std::string_view sequence = text.substr(p, length);
        std::string bytes;
        for (char c : sequence) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%s%02X", bytes.empty() ? "" : " ",
                          static_cast<unsigned char>(c));
            bytes += hex;
        }
        // The sequence itself can be shown as it is only where the terminal reads UTF-8.
        std::string message = "text holds UTF-8 (";
        if (diagnostics.charset.charset == Charset::utf8) {
            message += "\"";
            message += sequence;
            message += "\", ";
        }
        message += "bytes ";
        message += bytes;
        message += "): the mailbox system reads code page 437 and shows \"";
        message += shownText(sequence, diagnostics.charset);
        message += "\"; convert the file with '";
        message += conversionRecipe(diagnostics.fileName);
        message += "' (a character without a code page 437 form becomes a look-alike or '?')";
        report(diagnostics, line, column + p, Severity::warning, message);
        return;
    }
}

void lintLength(Diagnostics& diagnostics, const LintState& state, std::uint64_t line,
                std::size_t column, const Keyword& keyword, std::string_view text) {
    AlwaysTooLong tooLong = alwaysTooLong(text, keyword.writes, digitText(line), state.shortest);
    if (tooLong.expandedText) {
        report(diagnostics, line, column, Severity::error,
               "text always expands past " + std::string(groupedDigits(expandedTextLimit).text) +
                   " characters" + std::string(stopsWhenFired));
    } else if (tooLong.exportField != 0) {
        report(diagnostics, line, column, Severity::error,
               std::string(keyword.name) + " field " + digitText(tooLong.exportField) +
                   " always gives an export line of " +
                   groupedDigits(tooLong.exportLineLength).text + " characters or more, past " +
                   groupedDigits(textLimit).text + std::string(stopsWhenFired));
    }
}

std::size_t fieldCount(const std::string& text) {
    std::string field = text;
    std::string rest;
    std::size_t count = 0;
    for (;;) {
        splitFirstWord(field, rest);
        ++count;
        if (rest.empty()) {
            return count;
        }
        field.swap(rest);
    }
}

void lintEntry(Diagnostics& diagnostics, LintState& state, std::uint64_t line,
               const ScheduleEntry& entry, const Keyword& keyword) {
    const std::size_t slotColumn = entry.firstWord.size() + 2;
    if (entry.rest.size() < timeSlotLength) {
        report(diagnostics, line, slotColumn, Severity::error,
               std::string("entry too short to hold a time slot HH:MM#") +
                   std::string(stopsTheRun) + twoDigitHint(entry.rest));
        return;
    }
    std::string slot(entry.rest.substr(0, timeSlotLength));
    if (!slotEverMatches(state.day, slot)) {
        report(diagnostics, line, slotColumn, Severity::warning,
               "time slot " + quoted(diagnostics, slot) +
                   " never matches: " + shownText(whySlotNeverMatches(slot), diagnostics.charset) +
                   twoDigitHint(entry.rest));
    }
    std::string text(entry.rest.substr(timeSlotLength));
    if (text.empty()) {
        report(diagnostics, line, slotColumn + timeSlotLength, Severity::warning,
               "the entry has no text: it never fires");
        return;
    }
    const std::size_t textColumn = slotColumn + timeSlotLength;
    lintLength(diagnostics, state, line, textColumn, keyword, text);
    lintPlaceholders(diagnostics, line, textColumn, text);
    lintUtf8(diagnostics, line, textColumn, text);
    if (keyword.writes == EntryWrites::message) {
        std::size_t fields = fieldCount(text);
        if (fields < 3) {
            report(diagnostics, line, textColumn, Severity::note,
                   "the " + std::string(keyword.name) + " text has " + digitText(fields) +
                       (fields == 1 ? " field" : " fields") +
                       " of recipient#lifetime#title: the missing ones stay empty");
        }
    }
}

} // namespace

void lintSchedule(const std::string& path, Diagnostics& diagnostics) {
    ScheduleWalk walk;
    walk.reader = openScheduleFile(path);
    DroppedNuls nuls;
    walk.droppedNuls = &nuls;
    LintState state;
    bool ctrlZReported = false;
    for (;;) {
        try {
            if (lookAtNextLine(walk) == NextLine::end) {
                break;
            }
            takeLine(walk);
        } catch (const FatalError& error) {
            if (error.place != FailPlace::scheduleLineTooLong) {
                throw;
            }
            report(diagnostics, walk.lineNumber, textLimit + 1, Severity::error,
                   "line longer than " + std::string(groupedDigits(textLimit).text) +
                       " characters" + std::string(stopsTheRun) +
                       "; the lines after it are not checked");
            return;
        }
        const std::uint64_t line = walk.lineNumber;
        const ScheduleEntry& entry = walk.entry;
        if (nuls.count > 0) {
            report(diagnostics, line, nuls.firstColumn, Severity::note,
                   digitText(nuls.count) + (nuls.count == 1 ? " NUL byte is" : " NUL bytes are") +
                       " dropped from the line");
        }
        if (walk.reader.end == ScheduleEnd::ctrlZ && !ctrlZReported) {
            // It cut this line short, which was read, not taken whole: a line taken whole
            // ends at its line end.
            ctrlZReported = true;
            reportCtrlZ(diagnostics, walk.reader, line, walk.readLine.size() + 1);
        }
        if (entry.keyword != nullptr) {
            lintEntry(diagnostics, state, line, entry, *entry.keyword);
            continue;
        }
        bool slotShaped = entry.rest.size() >= 3 && entry.rest[2] == ':';
        std::string_view meant = meantKeyword(entry.firstWord);
        if (slotShaped && !meant.empty()) {
            report(diagnostics, line, 1, Severity::warning,
                   quoted(diagnostics, entry.firstWord) + " is no keyword (" +
                       quoted(diagnostics, meant) +
                       " must stand alone at the start of the line, directly before '#'): "
                       "the line is ignored");
        }
    }
    if (walk.reader.end == ScheduleEnd::ctrlZ && !ctrlZReported) {
        // It stood at the start of a line.
        reportCtrlZ(diagnostics, walk.reader, walk.lineNumber + 1, 1);
    }
}

} // namespace nordfalk
