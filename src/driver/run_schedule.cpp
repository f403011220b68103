#include "driver/run_schedule.hpp"

#include "calendar/placeholders.hpp"
#include "common/fatal_error.hpp"
#include "common/schedule_reader.hpp"
#include "common/stop_request.hpp"
#include "common/text.hpp"
#include "driver/banner.hpp"
#include "driver/quiet_line.hpp"
#include "driver/take_clock_snapshot.hpp"
#include "output/import_file.hpp"
#include "output/message_assembly.hpp"
#include "schedule/time_slot.hpp"
#include "schedule/word_splitter.hpp"

#include <new>

namespace nordfalk {

namespace {

// The keyword upper-cased in place, and the rest less one trailing "#".
std::string_view finishCut(std::string& keyword, std::string_view rest) {
    upperCase(keyword);
    if (!rest.empty() && rest.back() == '#') {
        rest.remove_suffix(1);
    }
    return rest;
}

void handleEntry(ScheduleEntry& entry, std::string_view rest, std::uint64_t lineCount,
                 const ClockSnapshot& snapshot, Console& console, OutputFile& importFile,
                 const std::string& directory) {
    const Keyword* keyword = keywordOf(entry.keyword);
    if (keyword == nullptr) {
        return; // comments, empty lines, other first words: counted and nothing else
    }
    std::string_view firedText = matchTimeSlot(rest, snapshot);
    if (firedText.empty()) {
        return;
    }
    // The expanded text lies in the console's store; nothing writes to the console before
    // its import lines are written.
    const std::string_view expandedText = expandPlaceholders(firedText, snapshot, console);
    switch (keyword->writes) {
    case EntryWrites::commandLine:
        writeCommandLine(importFile, *keyword, expandedText);
        break;
    case EntryWrites::message:
        entry.entryNumber = digitText(lineCount);
        assembleMessage(importFile, directory, entry.entryNumber, expandedText);
        break;
    }
}

// Whether a stop signal has asked the run to stop; notes which one in `end`.
bool stopAsked(RunEnd& end) {
    end.stopSignal = stopRequest();
    return end.stopSignal != 0;
}

} // namespace

void cutScheduleLine(ScheduleEntry& entry) {
    splitFirstWord(entry.keyword, entry.rest);
    entry.rest.resize(finishCut(entry.keyword, entry.rest).size());
}

std::string_view cutScheduleLine(ScheduleEntry& entry, std::string_view line) {
    std::string_view first;
    std::string_view rest;
    if (splitWithoutShrinking(line, first, rest)) {
        entry.keyword.assign(first);
        return finishCut(entry.keyword, rest);
    }
    entry.keyword.assign(line);
    cutScheduleLine(entry);
    return entry.rest;
}

RunEnd runSchedule(const ClockReading& reading, Console& console, const std::string& directory) {
    RunEnd end;
    std::uint64_t handled = 0; // lines handled whole before the line being read
    try {
        printBanner(console);
        const ClockSnapshot snapshot = takeClockSnapshot(reading);
        // The schedule is opened first: when it is missing, the import file of the last
        // run must stay exactly as it is.
        ScheduleReader schedule = openScheduleFile(pathInDirectory(directory, scheduleFileName));
        if (stopAsked(end)) {
            return end; // before the import file is touched: the last run's lines stay
        }
        OutputFile importFile = openImportFile(directory);
        ScheduleEntry entry;
        for (;;) {
            // Most lines of a large schedule do not fire in a given minute, and most of
            // those show it in their first bytes: such a line costs little more than
            // finding its end. A line taken whole from the block is there, so the file has
            // not ended before it; the end is looked for only when no line could be taken.
            //
            // A stop takes effect before a line that is more than quiet: every entry
            // handled so far has all its lines in the files, none of the next one has been
            // begun, and a quiet line would have written nothing anyway. A run that has
            // handled its last line is whole, stop or not.
            std::string_view whole;
            std::string_view rest;
            if (takeWholeLine(schedule, whole)) {
                if (isQuietLine(whole, snapshot)) {
                    ++end.lineCount;
                    continue;
                }
                if (stopAsked(end)) {
                    break;
                }
                ++end.lineCount;
                rest = cutScheduleLine(entry, whole);
            } else {
                handled = end.lineCount; // only this branch reads, and a read can be stopped
                if (atScheduleEnd(schedule)) {
                    break;
                }
                if (stopAsked(end)) {
                    break;
                }
                ++end.lineCount;
                readScheduleLine(schedule, entry.keyword);
                cutScheduleLine(entry);
                rest = entry.rest;
            }
            handleEntry(entry, rest, end.lineCount, snapshot, console, importFile, directory);
        }
        closeScheduleFile(schedule);
        closeOutputFile(importFile);
    } catch (FatalError& error) {
        error.lineNumber = end.lineCount;
        throw;
    } catch (const RunStopped& stop) {
        // The line being read is not handled; the files keep the lines before it.
        end.stopSignal = stop.signal;
        end.lineCount = handled;
    } catch (const std::bad_alloc&) {
        throw FatalError{ErrorCode::outOfStringSpace, FailPlace::memory, end.lineCount};
    }
    return end;
}

RunExit runAndReport(const ClockReading& reading, Console& console, const std::string& directory,
                     const FailureLog& log) {
    RunExit exit;
    try {
        RunEnd end = runSchedule(reading, console, directory);
        if (end.stopSignal != 0) {
            writeStopLine(log, end.stopSignal, end.lineCount);
            exit.signal = end.stopSignal;
        }
    } catch (const FatalError& error) {
        FatalReport report = fatalReport(error);
        writeConsoleNow(console, std::string_view(report.bytes, report.size));
        writeFailureLine(log, error);
        exit.status = static_cast<int>(error.code);
    }
    flushConsole(console);
    return exit;
}

} // namespace nordfalk
