#pragma once

#include "common/fatal_error.hpp"
#include "common/output_file.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nordfalk {

/// How the names of a run's scratch files begin. They lie beside the files they become
/// and match neither "*.imp" nor "nf_*", so the mailbox system never takes one for a
/// command file or a piece; no other program of the system makes a file of this name.
inline constexpr std::string_view scratchPrefix = ".nordfalk-run-";

/// A file the run writes, and the name it gets.
struct PlacedFile {
    OutputFile file;
    std::string name;        // its name in the run directory: "nordfalk.imp", "nf_3.s01"
    std::string scratchName; // the scratch file it is written into and renamed from at the
                             // end; empty for a place written in place (a pipe, a device,
                             // a link), which gets no promise
    bool whole = false;      // closed with every byte checked
};

/// A piece file waiting to be put in place at the end of the run, by its name alone (its
/// scratch file's name follows from it): a run of many messages keeps one short name for
/// each piece, without the store for a second.
struct PieceRename {
    std::string name;
    bool whole = false; // closed with every byte checked
};

/// The files of one run in its directory. The mailbox system and every run keep off each
/// other with one lock, flock on the directory itself: a directory is never replaced,
/// while the lock of a file that a rename replaces would be one on a file nobody writes
/// any more. The run holds it from the opening of the import file until its files are in
/// place and on disk; what a holder of the lock finds is the last run's files, whole.
struct RunFiles {
    std::string directory;           // empty: the current directory
    int directoryFd = -1;            // open and locked while the run writes
    PlacedFile importFile;           // the import file, once opened
    std::vector<PieceRename> pieces; // in the order written
    std::size_t entryPieces = 0;     // the first of `pieces` that the entry being written made
    bool renameFailed = false;       // a piece could not be put in place: the import that
                                     // names it must not be either
    bool syncFailed = false;         // the files may not be on disk: nothing is put in place

    RunFiles() = default;
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;
    ~RunFiles(); // closes the directory, which releases the lock
};

/// Opens `directory` (empty: the current one) and takes its lock without waiting: held by
/// another program is error 70 at step 0601.
void lockRunDirectory(RunFiles& files, const std::string& directory);

/// What a placed file is to the run.
enum class PlaceRole {
    importFile, // emptied at once where it is a regular file, so that a run killed before
                // its end leaves an empty file, not the last run's commands; its scratch
                // file is made also when it is written in place, as the sign of a run
                // under way that a killed run leaves behind
    piece,      // noted among the pieces, put in place before the import file
};

/// Opens the place `name` of the locked run directory for writing, with failures raised at
/// `openPlace` and later ones at `writePlace`. A regular file there, or none, is written
/// into a new scratch file beside it, which keeps the owner, group and mode of the file it
/// replaces where the account can keep them; a file the account may not write is refused
/// as before (75). Anything else at the name (a pipe, a device, a link) is opened and
/// written as it is; a stop ends a wait for a pipe's reader (RunStopped). Scratch files a
/// killed run left behind are removed on the way.
PlacedFile openPlacedFile(RunFiles& files, std::string_view name, PlaceRole role,
                          FailPlace openPlace, FailPlace writePlace);

/// Closes a piece file, checked; it is put in place at the end of the run.
void closePiece(RunFiles& files, PlacedFile& piece);

/// Notes that the entry being written is whole: its import lines and its pieces stay,
/// whatever happens later in the run.
void endEntry(RunFiles& files);

/// Ends a run that went through: closes the import file, writes every file of the
/// file system out to the disk (one syncfs), renames the pieces into place, then the import
/// file, writes the directory out (fsync) and releases the lock. Failures raise at their
/// steps (0602 to 0605) with the policy of writes.
void finishRun(RunFiles& files);

/// Ends a run that a fatal error or a stop cut short, in the same steps as finishRun, with
/// only the whole entries kept: the import file is cut back to the end of the last whole
/// entry, the pieces of the entry being written are removed. Raises nothing: the first
/// failure is the one reported. False when a place written in place keeps part of an
/// entry that could not be taken back.
bool finishRunAfterFailure(RunFiles& files);

} // namespace nordfalk
