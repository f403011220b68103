/*
 * Builds test schedules together with the exact bytes each entry should leave, then judges a
 * directory against them. entrySchedule writes line i and, through beaconOutput or sendOutput, its
 * expected output for both minutes; promiseBroken later matches the import file found on disk
 * against those entries, one minute at a time. The filler lengths appear both in the schedule text
 * and in the expected output, so a change to one needs the same change in the other.
 */
#include "support/durability_checks.hpp"

#include "build_config.hpp"
#include "support/scratch_directory.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace nordfalk::testing {

namespace {

const std::string signature =
    std::string("Created by NORDFALK V1.0i, ") + NORDFALK_AUTHOR_ADDRESS_TEXT;

EntryOutput beaconOutput(int line, const std::string& minute) {
    return {"beacon Zeile " + std::to_string(line) + " " +
                std::string(static_cast<std::size_t>(40 + line % 37), 'x') + " " + minute + "\r\n",
            {}};
}

EntryOutput sendOutput(int line, const std::string& minute) {
    const std::string n = std::to_string(line);
    EntryOutput out;
    out.importBytes = "export -a nf_" + n + ".s02 Feld eins\r\nexport -a nf_" + n +
                      ".s02 Feld zwei " + std::string(static_cast<std::size_t>(line % 50), 'y') +
                      "\r\n" + "o copy nf_" + n + ".s01+nf_" + n + ".s02+nf_" + n + ".s03 nf_" + n +
                      ".imp\r\no del nf_" + n + ".s01\r\no del nf_" + n + ".s02\r\no del nf_" + n +
                      ".s03\r\nimport nf_" + n + ".imp\r\nimpdel nordfalk.imp\r\n";
    // Only the .s01 piece holds the minute; the text of .s02 travels in the export lines above, so
    // it is not listed here.
    out.pieces = {
        {"nf_" + n + ".s01", "s ALL #" + minute + " Titel " + n + "\r\n"},
        {"nf_" + n + ".s03", crlfLines({"", signature, "nnnn", "impdel nf_" + n + ".imp"})}};
    return out;
}

} // namespace

EntrySchedule entrySchedule(int count, bool sends) {
    EntrySchedule schedule;
    for (int i = 1; i <= count; ++i) {
        const bool send = sends && i % 3 == 0;
        if (send) {
            schedule.bytes += "SEND#XX:XX#ALL#%T#Titel " + std::to_string(i) +
                              "#Feld eins#Feld zwei " +
                              std::string(static_cast<std::size_t>(i % 50), 'y') + "\r\n";
        } else {
            schedule.bytes += "BAKE#XX:XX#Zeile " + std::to_string(i) + " " +
                              std::string(static_cast<std::size_t>(40 + i % 37), 'x') + " %T\r\n";
        }
        for (const char* minute : {"14:00", "14:01"}) {
            schedule.byMinute[minute].push_back(send ? sendOutput(i, minute)
                                                     : beaconOutput(i, minute));
        }
    }
    return schedule;
}

std::string wholeImport(const std::vector<EntryOutput>& entries) {
    std::string bytes;
    for (const EntryOutput& entry : entries) {
        bytes += entry.importBytes;
    }
    return bytes;
}

// Unlike readBytes this does not fail the test, since a missing file is a valid finding here.
std::optional<std::string> bytesIfThere(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string promiseBroken(const std::string& directory, const EntrySchedule& schedule,
                          std::size_t* entriesFound) {
    const std::optional<std::string> imp = bytesIfThere(directory + "/nordfalk.imp");
    if (!imp || imp->empty()) {
        return "";
    }
    // Entry 1 of entrySchedule is a BAKE line whose text ends in the minute, so a nonempty import
    // fits one minute at most.
    for (const auto& [minute, entries] : schedule.byMinute) {
        std::size_t at = 0;
        std::size_t whole = 0;
        // compare cuts its range at the end of the file, so an entry written only in part differs
        // and leaves at short of the size.
        while (whole < entries.size() && at < imp->size() &&
               imp->compare(at, entries[whole].importBytes.size(), entries[whole].importBytes) ==
                   0) {
            at += entries[whole].importBytes.size();
            ++whole;
        }
        if (at != imp->size()) {
            continue; // not this minute's, or not whole entries of it
        }
        for (std::size_t i = 0; i < whole; ++i) {
            for (const auto& [name, bytes] : entries[i].pieces) {
                // A missing piece gives no value, which differs from any text, even an empty one.
                if (bytesIfThere(directory + "/" + name) != bytes) {
                    return "the import of " + minute + " names " + name +
                           ", which does not hold its whole text";
                }
            }
        }
        if (entriesFound != nullptr) {
            *entriesFound = whole;
        }
        return "";
    }
    // min keeps the start from going below zero: 100 bytes are shown from 40 on, 20 bytes are
    // shown whole.
    return "nordfalk.imp (" + std::to_string(imp->size()) +
           " bytes) is not whole entries of a run: it ends with \"" +
           imp->substr(imp->size() - std::min<std::size_t>(imp->size(), 60)) + "\"";
}

} // namespace nordfalk::testing
