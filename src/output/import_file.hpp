// The import file: created or emptied at the start of a run, one command line after another.
#pragma once

#include "common/output_file.hpp"
#include "schedule/keywords.hpp"

#include <string>
#include <string_view>

namespace nordfalk {

/// The file the mailbox system carries out after the run.
inline constexpr std::string_view importFileName = "nordfalk.imp";

/// Creates or empties the import file in `directory` (empty: the current directory).
/// It stays open for the whole run; the caller closes it with closeOutputFile.
OutputFile openImportFile(const std::string& directory);

/// Appends one command line. A line longer than a text is error 5 and is not written.
void writeImportLine(OutputFile& importFile, std::string_view line);

/// Appends one command line made of `prefix` and `text`, as writeImportLine does.
void writeImportLine(OutputFile& importFile, std::string_view prefix, std::string_view text);

/// The one command line of a fired entry that writes one: the keyword's import prefix and
/// the expanded text ("beacon " + text for BAKE, the text alone for EXEC).
void writeCommandLine(OutputFile& importFile, const Keyword& keyword,
                      std::string_view expandedText);

} // namespace nordfalk
