// The piece files and command block of a fired SEND entry.
#pragma once

#include "common/output_file.hpp"
#include "output/run_files.hpp"

#include <string>

namespace nordfalk {

/// Writes the pieces of the message of a fired SEND entry on schedule line `entryNumber`:
/// nf_<n>.s01 with the send line from the first three fields of `expandedText`, one export
/// line in the import file per further field, nf_<n>.s03 with the signature, then the
/// commands that join, clean up and import the message, into `files.importFile`. The piece
/// files lie in the run's directory; each is written and closed in turn, and put in place
/// at the end of the run.
void assembleMessage(RunFiles& files, const std::string& entryNumber,
                     std::string_view expandedText);

/// The import line that adds one further field of message <n> to its middle piece:
/// "export -a nf_<n>.s02 " + field. The run writes it with writeImportLine, which stops
/// with error 5 (step 0403) when it would pass a text.
std::string exportLine(const std::string& entryNumber, std::string_view field);

} // namespace nordfalk
