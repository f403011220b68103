#include "output/import_file.hpp"

#include "common/fatal_error.hpp"
#include "common/text.hpp"

namespace nordfalk {

OutputFile openImportFile(const std::string& directory) {
    return openOutputFile(pathInDirectory(directory, importFileName), FailPlace::importOpen,
                          FailPlace::importWrite);
}

void writeImportLine(OutputFile& importFile, std::string_view line) {
    if (line.size() > textLimit) {
        raiseFatalError(ErrorCode::invalidCall, FailPlace::importLineTooLong);
    }
    writeOutputLine(importFile, line);
}

void writeEntryCommands(OutputFile& importFile, std::string_view keyword,
                        std::string_view expandedText) {
    std::string_view prefix;
    if (keyword == "BAKE") {
        prefix = "beacon ";
    } else if (keyword == "WALL") {
        prefix = "wall ";
    }
    if (prefix.size() + expandedText.size() > textLimit) {
        raiseFatalError(ErrorCode::invalidCall, FailPlace::importLineTooLong);
    }
    std::string line;
    line.reserve(prefix.size() + expandedText.size());
    line.append(prefix);
    line.append(expandedText);
    writeImportLine(importFile, line);
}

} // namespace nordfalk
