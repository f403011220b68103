#include "driver/run_schedule.hpp"

#include "calendar/placeholders.hpp"
#include "common/fatal_error.hpp"
#include "common/stop_request.hpp"
#include "common/text.hpp"
#include "driver/banner.hpp"
#include "driver/schedule_walk.hpp"
#include "driver/take_clock_snapshot.hpp"
#include "output/import_file.hpp"
#include "output/message_assembly.hpp"
#include "schedule/time_slot.hpp"

#include <new>

namespace nordfalk {

namespace {

void handleEntry(const ScheduleWalk& walk, const ClockSnapshot& snapshot, Console& console,
                 RunFiles& files) {
    const Keyword* keyword = walk.entry.keyword;
    if (keyword == nullptr) {
        return; // comments, empty lines, other first words: counted and nothing else
    }
    std::string_view firedText = matchTimeSlot(walk.entry.rest, snapshot);
    if (firedText.empty()) {
        return;
    }
    // The expanded text lies in the console's store; nothing writes to the console before
    // its import lines are written.
    const std::string_view expandedText = expandPlaceholders(firedText, snapshot, console);
    switch (keyword->writes) {
    case EntryWrites::commandLine:
        writeCommandLine(files.importFile.file, *keyword, expandedText);
        break;
    case EntryWrites::message:
        assembleMessage(files, digitText(walk.lineNumber), expandedText);
        break;
    }
    endEntry(files);
}

// Whether a stop signal has asked the run to stop; notes which one in `end`.
bool stopAsked(RunEnd& end) {
    end.stopSignal = stopRequest();
    return end.stopSignal != 0;
}

} // namespace

RunEnd runSchedule(const ClockReading& reading, Console& console, const std::string& directory) {
    RunEnd end;
    ScheduleWalk walk;         // its line number is the one a failure is reported at
    std::uint64_t handled = 0; // lines handled whole before the line being read
    RunFiles files;            // the lock, the import file and the pieces, once opened
    try {
        printBanner(console);
        const ClockSnapshot snapshot = takeClockSnapshot(reading);
        // The schedule is opened first: when it is missing, the import file of the last
        // run must stay exactly as it is.
        walk.reader = openScheduleFile(pathInDirectory(directory, scheduleFileName));
        if (stopAsked(end)) {
            return end; // before the import file is touched: the last run's lines stay
        }
        openImportFile(files, directory);
        walk.quietIn = &snapshot;
        for (;;) {
            // A stop takes effect before a line that is more than quiet: every entry
            // handled so far has all its lines in the files, none of the next one has been
            // begun, and a quiet line would have written nothing anyway. A run that has
            // handled its last line is whole, stop or not.
            handled = walk.lineNumber;
            const NextLine next = lookAtNextLine(walk);
            if (next == NextLine::end) {
                break;
            }
            if (next == NextLine::quiet) {
                continue;
            }
            if (stopAsked(end)) {
                break;
            }
            takeLine(walk);
            handleEntry(walk, snapshot, console, files);
        }
        walk.quietIn = nullptr;
        end.lineCount = walk.lineNumber;
        closeScheduleFile(walk.reader);
        finishRun(files);
    } catch (FatalError& error) {
        // The files keep the whole entries before the one that failed.
        error.lineNumber = walk.lineNumber;
        if (!finishRunAfterFailure(files)) {
            error.lineTorn = true;
        }
        throw;
    } catch (const RunStopped& stop) {
        // The line being handled is not; the files keep the entries before it.
        (void)finishRunAfterFailure(files);
        end.stopSignal = stop.signal;
        end.lineCount = handled;
    } catch (const std::bad_alloc&) {
        (void)finishRunAfterFailure(files);
        throw FatalError{ErrorCode::outOfStringSpace, FailPlace::memory, walk.lineNumber};
    }
    return end;
}

RunExit runAndReport(const ClockReading& reading, Console& console, const std::string& directory,
                     const FailureLog& log) {
    RunExit exit;
    try {
        RunEnd end = runSchedule(reading, console, directory);
        if (end.stopSignal != 0) {
            writeStopLine(log, end.stopSignal, end.lineCount, reading);
            exit.signal = end.stopSignal;
        }
    } catch (const FatalError& error) {
        FatalReport report = fatalReport(error);
        writeConsoleNow(console, std::string_view(report.bytes, report.size));
        writeFailureLine(log, error, directory, reading);
        exit.status = static_cast<int>(error.code);
    }
    flushConsole(console);
    return exit;
}

} // namespace nordfalk
