#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nordfalk::testing {

/// One entry of a schedule as the mailbox system sees it: its import lines, and for a SEND
/// entry its pieces.
struct EntryOutput {
    std::string importBytes;
    std::vector<std::pair<std::string, std::string>> pieces; // name, bytes
};

/// A schedule whose every entry fires in every minute, and what each entry writes at 14:00
/// and at 14:01: line i of the schedule is entry i.
struct EntrySchedule {
    std::string bytes;
    std::map<std::string, std::vector<EntryOutput>> byMinute; // "14:00" -> entries
};

/// `count` lines of BAKE entries of different lengths; with `sends` every third one is a
/// SEND entry whose send line holds the time, so that runs of the two minutes leave
/// different pieces.
EntrySchedule entrySchedule(int count, bool sends);

/// The import file of a run that wrote every one of `entries`.
std::string wholeImport(const std::vector<EntryOutput>& entries);

/// Every byte of a file, or nothing when it cannot be read.
std::optional<std::string> bytesIfThere(const std::string& path);

/// How the files in `directory` stand against the promise: "" when the import file is
/// missing or holds the first whole entries of a run of one of the minutes, with every
/// piece that it names holding that run's text; else what is wrong. `entriesFound` gets
/// how many entries the import holds.
std::string promiseBroken(const std::string& directory, const EntrySchedule& schedule,
                          std::size_t* entriesFound = nullptr);

} // namespace nordfalk::testing
