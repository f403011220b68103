#include "common/fatal_error.hpp"
#include "common/text.hpp"
#include "output/import_file.hpp"
#include "support/scratch_directory.hpp"
#include "support/tables.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace nordfalk {
namespace {

using testing::crlfLines;
using testing::keywordNamed;
using testing::readBytes;
using testing::ScratchDirectory;

TEST(ImportFile, OneLinePerEntryInTheOrderWritten) {
    ScratchDirectory scratch;
    testing::writeBytes(scratch.file("nordfalk.imp"), "lines of an earlier run\r\n");
    RunFiles files;
    openImportFile(files, scratch.path);
    OutputFile& importFile = files.importFile.file;
    writeCommandLine(importFile, keywordNamed("BAKE"), "Es ist 14:00 Uhr");
    writeCommandLine(importFile, keywordNamed("EXEC"), "purge");
    writeCommandLine(importFile, keywordNamed("WALL"), "Kaffeepause \x84");
    writeCommandLine(importFile, keywordNamed("EXEC"), "");
    writeCommandLine(importFile, keywordNamed("BAKE"), "");
    writeCommandLine(importFile, keywordNamed("BAKE"), std::string(300, 'x'));
    finishRun(files);
    EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")),
              crlfLines({"beacon Es ist 14:00 Uhr", "purge", "wall Kaffeepause \x84", "", "beacon ",
                         "beacon " + std::string(300, 'x')}));
}

TEST(ImportFile, ALinePastTheTextLimitIsNotWritten) {
    ScratchDirectory scratch;
    RunFiles files;
    openImportFile(files, scratch.path);
    OutputFile& importFile = files.importFile.file;
    // Each command line at the limit, and a "beacon " line one past it.
    const std::string wall = "wall ";
    const std::string beacon = "beacon ";
    writeCommandLine(importFile, keywordNamed("EXEC"), std::string(textLimit, 'e'));
    writeCommandLine(importFile, keywordNamed("WALL"), std::string(textLimit - wall.size(), 'w'));
    writeCommandLine(importFile, keywordNamed("BAKE"), std::string(textLimit - beacon.size(), 'b'));
    try {
        writeCommandLine(importFile, keywordNamed("BAKE"),
                         std::string(textLimit - beacon.size() + 1, 'b'));
        ADD_FAILURE() << "a line past the limit was written";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.code, ErrorCode::invalidCall);
        EXPECT_EQ(error.place, FailPlace::importLineTooLong);
    }
    finishRun(files);
    EXPECT_EQ(
        readBytes(scratch.file("nordfalk.imp")),
        crlfLines({std::string(textLimit, 'e'), wall + std::string(textLimit - wall.size(), 'w'),
                   beacon + std::string(textLimit - beacon.size(), 'b')}));
}

// The system gets whole lines only, every block cut after its last CR LF: a run killed
// between two writes leaves no torn command. Here the buffer fills up just after the
// prefix of a line.
TEST(ImportFile, TheFileOnDiskEndsWithAWholeLineBetweenWrites) {
    ScratchDirectory scratch;
    RunFiles files;
    openImportFile(files, scratch.path);
    OutputFile& importFile = files.importFile.file;
    // Lines of 1,000 bytes, then one that leaves less room in the block than the prefix of
    // the next line takes.
    const std::string beacon = "beacon ";
    const std::size_t lineBytes = 1000;
    const std::size_t lineEnd = 2;
    const std::size_t whole = writeBlock / lineBytes;
    std::vector<std::string> texts(whole, std::string(lineBytes - beacon.size() - lineEnd, 'x'));
    texts.push_back(std::string(
        writeBlock - (beacon.size() - 1) - whole * lineBytes - beacon.size() - lineEnd, 'y'));
    texts.emplace_back("past the block");
    texts.insert(texts.end(), 70, std::string(2000, 'z'));
    std::string written;
    for (const std::string& text : texts) {
        writeCommandLine(importFile, keywordNamed("BAKE"), text);
        written += beacon + text + "\r\n";
        // The lines go into the run's scratch file until the end of the run.
        std::string onDisk = readBytes(scratch.file(".nordfalk-run-nordfalk-imp"));
        ASSERT_EQ(onDisk, written.substr(0, onDisk.size())) << "after " << written.size();
        ASSERT_TRUE(onDisk.empty() || onDisk.ends_with("\r\n")) << "after " << written.size();
    }
    finishRun(files);
    EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")), written);
}

} // namespace
} // namespace nordfalk
