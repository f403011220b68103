#include "common/fatal_error.hpp"
#include "common/text.hpp"
#include "output/import_file.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

namespace nordfalk {
namespace {

using testing::crlfLines;
using testing::readBytes;
using testing::ScratchDirectory;

TEST(ImportFile, OneLinePerEntryInTheOrderWritten) {
    ScratchDirectory scratch;
    testing::writeBytes(scratch.file("nordfalk.imp"), "lines of an earlier run\r\n");
    OutputFile importFile = openImportFile(scratch.path);
    writeEntryCommands(importFile, "BAKE", "Es ist 14:00 Uhr");
    writeEntryCommands(importFile, "EXEC", "purge");
    writeEntryCommands(importFile, "WALL", "Kaffeepause \x84");
    writeEntryCommands(importFile, "EXEC", "");
    writeEntryCommands(importFile, "BAKE", "");
    writeEntryCommands(importFile, "BAKE", std::string(300, 'x'));
    closeOutputFile(importFile);
    EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")),
              crlfLines({"beacon Es ist 14:00 Uhr", "purge", "wall Kaffeepause \x84", "", "beacon ",
                         "beacon " + std::string(300, 'x')}));
}

TEST(ImportFile, ALinePastTheTextLimitIsNotWritten) {
    ScratchDirectory scratch;
    OutputFile importFile = openImportFile(scratch.path);
    writeEntryCommands(importFile, "EXEC", std::string(textLimit, 'e'));
    writeEntryCommands(importFile, "WALL", std::string(textLimit - 5, 'w'));
    try {
        writeEntryCommands(importFile, "BAKE", std::string(textLimit - 6, 'b'));
        ADD_FAILURE() << "a line past the limit was written";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.code, ErrorCode::invalidCall);
        EXPECT_EQ(error.place, FailPlace::importLineTooLong);
    }
    closeOutputFile(importFile);
    EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")),
              crlfLines({std::string(textLimit, 'e'), "wall " + std::string(textLimit - 5, 'w')}));
}

} // namespace
} // namespace nordfalk
