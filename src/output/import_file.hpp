// The import file: created or emptied at the start of a run, one command line after another.
#pragma once

#include "common/output_file.hpp"
#include "output/run_files.hpp"
#include "schedule/keywords.hpp"

#include <string>
#include <string_view>

namespace nordfalk {

/// The file the mailbox system carries out after the run.
inline constexpr std::string_view importFileName = "nordfalk.imp";

/// Takes the lock of `directory` (empty: the current directory) and opens the import file
/// there into `files.importFile`: the visible file is emptied at once, the run's lines go
/// into a scratch file until finishRun puts it in place. It stays open for the whole run.
void openImportFile(RunFiles& files, const std::string& directory);

/// Appends one command line. A line longer than a text is error 5 and is not written.
void writeImportLine(OutputFile& importFile, std::string_view line);

/// Appends one command line made of `prefix` and `text`, as writeImportLine does.
void writeImportLine(OutputFile& importFile, std::string_view prefix, std::string_view text);

/// The one command line of a fired entry that writes one: the keyword's import prefix and
/// the expanded text ("beacon " + text for BAKE, the text alone for EXEC).
void writeCommandLine(OutputFile& importFile, const Keyword& keyword,
                      std::string_view expandedText);

} // namespace nordfalk
