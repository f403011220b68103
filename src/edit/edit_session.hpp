#pragma once

#include <string>

namespace nordfalk {

/// How a schedule given to --install is written.
enum class InstallFrom {
    locale, // text in the locale's character set, converted to code page 437
    cp437,  // code page 437 bytes, as a run reads them
};

/// Edits DIR's schedule as a copy in the locale's character set with the sysop's editor,
/// then converts, lints and saves it in one rename; returns the exit status. A refusal
/// raises EditRefusal.
int editSchedule(const std::string& directory);

/// Installs the schedule in `file` ("-" for standard input) into DIR the same way, without
/// an editor: an error of lint refuses it, and nothing changes.
int installSchedule(const std::string& directory, const std::string& file, InstallFrom from);

/// Prints DIR's schedule in the locale's character set.
int listSchedule(const std::string& directory);

} // namespace nordfalk
