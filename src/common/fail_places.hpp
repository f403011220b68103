#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace nordfalk {

/// Every place a run can fail, one row each: its name in the code, its step code (the last
/// four hexadecimal digits of the report's address), the file it works on, the access to
/// that file it needs, and its words in the failure line and in the README's step table.
/// In the file, <n> stands for the schedule line; in the words, {file} for the file and a
/// limit's name in braces for that limit, grouped ("32,767"). A new place is one row here.
// A list the enum and the table are both made from, so that neither can miss a place.
#define NORDFALK_FAIL_PLACES(ROW)                                                                  \
    ROW(scheduleOpen, 0x0101, "nordfalk.cfg", read, "opening {file}")                              \
    ROW(scheduleRead, 0x0102, "nordfalk.cfg", read, "reading {file}")                              \
    ROW(scheduleLineTooLong, 0x0103, "", none,                                                     \
        "a schedule line longer than {textLimit} characters, or than {lineByteLimit} bytes "       \
        "with its NUL bytes")                                                                      \
    ROW(timeSlotTooShort, 0x0201, "", none, "a keyword line too short to hold a time slot")        \
    ROW(expansionTooLong, 0x0301, "", none,                                                        \
        "the expanded text past {expandedTextLimit} "                                              \
        "characters")                                                                              \
    ROW(importOpen, 0x0401, "nordfalk.imp", write, "creating {file}")                              \
    ROW(importWrite, 0x0402, "nordfalk.imp", write, "writing or closing {file}")                   \
    ROW(importLineTooLong, 0x0403, "", none, "an import line past {textLimit} characters")         \
    ROW(sendLineOpen, 0x0501, "nf_<n>.s01", write, "creating {file}")                              \
    ROW(sendLineWrite, 0x0502, "nf_<n>.s01", write, "writing or closing {file}")                   \
    ROW(signatureOpen, 0x0503, "nf_<n>.s03", write, "creating {file}")                             \
    ROW(signatureWrite, 0x0504, "nf_<n>.s03", write, "writing or closing {file}")                  \
    ROW(directoryLock, 0x0601, "", none, "locking the directory")                                  \
    ROW(filesSync, 0x0602, "", none, "writing the run's files out to the disk")                    \
    ROW(pieceRename, 0x0603, "", none, "putting the message pieces in place")                      \
    ROW(importRename, 0x0604, "", none, "putting nordfalk.imp in place")                           \
    ROW(directorySync, 0x0605, "", none, "writing the directory out to the disk")                  \
    ROW(memory, 0x0E01, "", none, "out of memory")

/// The statement that failed. Printed as the last four hex digits of the report's address,
/// so a sysop can tell from the console alone which step of the run gave up.
enum class FailPlace : std::uint16_t {
    unknown = 0x0000, // no step of a run: the checker's own files
#define NORDFALK_FAIL_PLACE_VALUE(name, code, file, access, words) name = (code),
    NORDFALK_FAIL_PLACES(NORDFALK_FAIL_PLACE_VALUE)
#undef NORDFALK_FAIL_PLACE_VALUE
};

/// What a place needs of its file, for the advice on a refusal.
enum class FileAccess {
    none,  // the place works on no file
    read,  // it reads the file
    write, // it creates or writes the file, in its directory
};

/// One row of the table of failure places.
struct FailPlaceRow {
    FailPlace place;
    std::string_view file; // "" for a place that works on no file; <n>: the schedule line
    FileAccess access;
    std::string_view words;
};

/// The table, in the order of the step codes.
inline constexpr auto failPlaces = std::to_array<FailPlaceRow>({
#define NORDFALK_FAIL_PLACE_ROW(name, code, file, access, words)                                   \
    {FailPlace::name, file, FileAccess::access, words},
    NORDFALK_FAIL_PLACES(NORDFALK_FAIL_PLACE_ROW)
#undef NORDFALK_FAIL_PLACE_ROW
});

/// The row of `place`, or nullptr for a place of no run (FailPlace::unknown).
constexpr const FailPlaceRow* failPlaceRow(FailPlace place) {
    for (const FailPlaceRow& row : failPlaces) {
        if (row.place == place) {
            return &row;
        }
    }
    return nullptr;
}

// The step code tells the places apart, and the README's table is in its order.
static_assert([] {
    for (std::size_t i = 1; i < failPlaces.size(); ++i) {
        if (failPlaces[i - 1].place >= failPlaces[i].place) {
            return false;
        }
    }
    return true;
}());

// A place that names a file says what it needs of it, and only such a place does.
static_assert([] {
    for (const FailPlaceRow& row : failPlaces) {
        if (row.file.empty() != (row.access == FileAccess::none)) {
            return false;
        }
    }
    return true;
}());

} // namespace nordfalk
