#include "check/lint.hpp"

#include "calendar/placeholders.hpp"
#include "check/slot_words.hpp"
#include "common/fatal_error.hpp"
#include "common/schedule_reader.hpp"
#include "common/text.hpp"
#include "driver/run_schedule.hpp"
#include "schedule/time_slot.hpp"
#include "schedule/word_splitter.hpp"

#include <sys/stat.h>

namespace nordfalk {

namespace {

constexpr std::string_view stopsTheRun = ": a run stops here with error 5 and no later entry fires";

std::string quoted(std::string_view text) {
    std::string q = "'";
    q += text;
    q += "'";
    return q;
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
    for (std::string_view keyword : keywordNames) {
        if (trimmed == keyword || oneSlipAway(trimmed, keyword)) {
            return keyword;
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
        if (next != '%' && placeholderLetters.find(letter) == std::string_view::npos) {
            std::string message = quoted(text.substr(p - 1, 2)) +
                                  " names no placeholder: it gives " +
                                  quoted(std::string_view(&letter, 1));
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
    auto after = static_cast<std::uint64_t>(status.st_size - reader.ctrlZOffset - 1);
    if (after > 0) {
        report(diagnostics, line, column, Severity::warning,
               "Ctrl-Z ends the schedule here: the " + digitText(after) +
                   (after == 1 ? " byte" : " bytes") + " after it are never read");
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

void lintEntry(Diagnostics& diagnostics, MinutesOfADay& day, std::uint64_t line,
               const ScheduleEntry& entry, Keyword keyword) {
    const std::size_t slotColumn = entry.keyword.size() + 2;
    if (entry.rest.size() < timeSlotLength) {
        report(diagnostics, line, slotColumn, Severity::error,
               std::string("entry too short to hold a time slot HH:MM#") +
                   std::string(stopsTheRun));
        return;
    }
    std::string slot = entry.rest.substr(0, timeSlotLength);
    if (!slotEverMatches(day, slot)) {
        report(diagnostics, line, slotColumn, Severity::warning,
               "time slot " + quoted(slot) + " never matches: " + whySlotNeverMatches(slot));
    }
    std::string text = entry.rest.substr(timeSlotLength);
    if (text.empty()) {
        report(diagnostics, line, slotColumn + timeSlotLength, Severity::warning,
               "the entry has no text: it never fires");
        return;
    }
    lintPlaceholders(diagnostics, line, slotColumn + timeSlotLength, text);
    if (keyword == Keyword::send) {
        std::size_t fields = fieldCount(text);
        if (fields < 3) {
            report(diagnostics, line, slotColumn + timeSlotLength, Severity::note,
                   "the SEND text has " + digitText(fields) + (fields == 1 ? " field" : " fields") +
                       " of recipient#lifetime#title: the missing ones stay empty");
        }
    }
}

} // namespace

void lintSchedule(const std::string& path, Diagnostics& diagnostics) {
    ScheduleReader reader = openScheduleFile(path);
    MinutesOfADay day = minutesOfADay();
    ScheduleEntry entry;
    std::uint64_t lineCount = 0;
    bool ctrlZReported = false;
    while (!atScheduleEnd(reader)) {
        ++lineCount;
        try {
            readScheduleLine(reader, entry.keyword);
        } catch (const FatalError& error) {
            if (error.place != FailPlace::scheduleLineTooLong) {
                throw;
            }
            report(diagnostics, lineCount, textLimit + 1, Severity::error,
                   "line longer than 32767 characters" + std::string(stopsTheRun) +
                       "; the lines after it are not checked");
            return;
        }
        if (reader.droppedNuls > 0) {
            report(diagnostics, lineCount, reader.firstNulColumn, Severity::note,
                   digitText(reader.droppedNuls) +
                       (reader.droppedNuls == 1 ? " NUL byte is" : " NUL bytes are") +
                       " dropped from the line");
        }
        if (reader.ctrlZOffset >= 0 && !ctrlZReported) {
            ctrlZReported = true; // it cut this line short
            reportCtrlZ(diagnostics, reader, lineCount, entry.keyword.size() + 1);
        }
        cutScheduleLine(entry);
        Keyword keyword = keywordOf(entry.keyword);
        if (keyword != Keyword::none) {
            lintEntry(diagnostics, day, lineCount, entry, keyword);
            continue;
        }
        bool slotShaped = entry.rest.size() >= 3 && entry.rest[2] == ':';
        std::string_view meant = meantKeyword(entry.keyword);
        if (slotShaped && !meant.empty()) {
            report(diagnostics, lineCount, 1, Severity::warning,
                   quoted(entry.keyword) + " is no keyword (" + quoted(meant) +
                       " must stand alone at the start of the line, directly before '#'): "
                       "the line is ignored");
        }
    }
    if (reader.ctrlZOffset >= 0 && !ctrlZReported) {
        reportCtrlZ(diagnostics, reader, lineCount + 1, 1); // it stood at the start of a line
    }
}

} // namespace nordfalk
