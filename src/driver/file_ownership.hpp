// Who owns a refused file or its directory, and who the run is, for the failure line.
#pragma once

#include <string>
#include <sys/types.h>

namespace nordfalk {

/// An account as a failure line names it: its name, or its number when it has none.
struct AccountName {
    char text[64];
};

/// The name of account `user`, or its number when the account list has no name for it.
AccountName accountName(uid_t user);

/// Who owns the file a refused step worked on, against the account of the run, as looked
/// up after the failure: of the file, or of its directory when the file is not there.
/// Held without the store for texts, like the line it goes into.
struct FileOwnership {
    bool known = false;       // the file or its directory could be looked at
    bool ofDirectory = false; // the file is not there: these are its directory's
    bool sameAccount = false; // the run's account owns it
    bool ownerCanWrite = false;
    AccountName owner{};
    AccountName run{};
    char directory[4096]{}; // the directory's path, for ofDirectory
};

/// Looks up the owner of `fileName` in `directory` (empty: the current directory), or of
/// the directory when the file is not there, and the account of this run.
FileOwnership lookUpOwnership(const char* fileName, const std::string& directory);

} // namespace nordfalk
