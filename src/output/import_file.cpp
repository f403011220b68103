/*
 * Opens the import file under the directory's lock and appends command lines to it, each passing
 * one length check before writeOutputLine.
 */
#include "output/import_file.hpp"

#include "common/fatal_error.hpp"
#include "common/text.hpp"

namespace nordfalk {

void openImportFile(RunFiles& files, const std::string& directory) {
    // Has to come first: it sets files.directoryFd, against which openPlacedFile opens its names.
    lockRunDirectory(files, directory);
    files.importFile = openPlacedFile(files, importFileName, PlaceRole::importFile,
                                      FailPlace::importOpen, FailPlace::importWrite);
}

void writeImportLine(OutputFile& importFile, std::string_view line) {
    writeImportLine(importFile, std::string_view(), line);
}

void writeImportLine(OutputFile& importFile, std::string_view prefix, std::string_view text) {
    // Prefix and text count together, and a sum of exactly textLimit still passes.
    if (prefix.size() + text.size() > textLimit) {
        raiseFatalError(ErrorCode::invalidCall, FailPlace::importLineTooLong);
    }
    writeOutputLine(importFile, prefix, text);
}

void writeCommandLine(OutputFile& importFile, const Keyword& keyword,
                      std::string_view expandedText) {
    writeImportLine(importFile, keyword.importPrefix, expandedText);
}

} // namespace nordfalk
