#include "output/import_file.hpp"

#include "common/fatal_error.hpp"
#include "common/text.hpp"

namespace nordfalk {

OutputFile openImportFile(const std::string& directory) {
    return openOutputFile(pathInDirectory(directory, importFileName), FailPlace::importOpen,
                          FailPlace::importWrite);
}

void writeImportLine(OutputFile& importFile, std::string_view line) {
    writeImportLine(importFile, std::string_view(), line);
}

void writeImportLine(OutputFile& importFile, std::string_view prefix, std::string_view text) {
    if (prefix.size() + text.size() > textLimit) {
        raiseFatalError(ErrorCode::invalidCall, FailPlace::importLineTooLong);
    }
    writeOutputLine(importFile, prefix, text);
}

void writeEntryCommands(OutputFile& importFile, std::string_view keyword,
                        std::string_view expandedText) {
    std::string_view prefix;
    if (keyword == "BAKE") {
        prefix = "beacon ";
    } else if (keyword == "WALL") {
        prefix = "wall ";
    }
    writeImportLine(importFile, prefix, expandedText);
}

} // namespace nordfalk
