/*
 * Runs the output file from opening through writing to closing against real files and reads the
 * bytes back. Lines are collected in blocks, so an error may surface at a write or as late as the
 * close. The failure cases therefore go through one helper that covers all three steps and checks
 * which place the error names.
 */
#include "common/output_file.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk {
namespace {

using testing::crlfLines;
using testing::readBytes;
using testing::ScratchDirectory;

constexpr std::size_t lineBytes = 1000;

// Writes `lineCount` lines of lineBytes; the error that stops it.
ErrorCode errorOfWriting(const std::string& path, std::size_t lineCount) {
    // The close belongs inside the try, since a short file meets a full disk only there.
    try {
        OutputFile file = openOutputFile(path, FailPlace::importOpen, FailPlace::importWrite);
        for (std::size_t i = 0; i < lineCount; ++i) {
            // Two bytes are left for the CR LF, so each line takes exactly lineBytes in the file.
            writeOutputLine(file, std::string(lineBytes - 2, 'x'));
        }
        closeOutputFile(file);
    } catch (const FatalError& error) {
        // Without lines, an error other than a full disk must come from the opening; every other
        // case must name the write.
        EXPECT_EQ(error.place, lineCount == 0 && error.code != ErrorCode::diskFull
                                   ? FailPlace::importOpen
                                   : FailPlace::importWrite);
        return error.code;
    }
    ADD_FAILURE() << "no fatal error raised";
    return ErrorCode::invalidCall;
}

TEST(OutputFile, LinesEndInCrLfAndAnExistingFileIsEmptied) {
    ScratchDirectory scratch;
    testing::writeBytes(scratch.file("out"), "old content that must go\r\n");
    OutputFile file =
        openOutputFile(scratch.file("out"), FailPlace::importOpen, FailPlace::importWrite);
    writeOutputLine(file, "beacon \x84");
    writeOutputLine(file, "");
    std::string longLine(writeBlock * 3 / 2,
                         'y'); // larger than a block: handed on before the close
    writeOutputLine(file, longLine);
    closeOutputFile(file);
    EXPECT_EQ(readBytes(scratch.file("out")), crlfLines({"beacon \x84", "", longLine}));
}

TEST(OutputFile, AFailedRunKeepsTheWholeLinesWritten) {
    ScratchDirectory scratch;
    try {
        OutputFile file =
            openOutputFile(scratch.file("out"), FailPlace::importOpen, FailPlace::importWrite);
        writeOutputLine(file, "kept");
        // This line never gets its end. When the exception destroys the file without a close,
        // "kept" must still reach the disk and this fragment must not.
        appendToOutputLine(file, "beacon ");
        raiseFatalError(ErrorCode::invalidCall, FailPlace::timeSlotTooShort);
    } catch (const FatalError&) {
    }
    EXPECT_EQ(readBytes(scratch.file("out")), "kept\r\n");
}

TEST(OutputFile, RefusalsAtOpeningAndAFullDiskAreRunTimeErrors) {
    ScratchDirectory scratch;
    ASSERT_EQ(::mkdir(scratch.file("dir").c_str(), 0755), 0);
    // On Linux, /dev/full opens normally but refuses every write with ENOSPC.
    ASSERT_EQ(::symlink("/dev/full", scratch.file("full").c_str()), 0);
    EXPECT_EQ(errorOfWriting(scratch.file("dir"), 0), ErrorCode::pathAccessError);
    EXPECT_EQ(errorOfWriting(scratch.file("missing/out"), 0), ErrorCode::pathAccessError);
    // A small file fails only when the close writes it out, one of two blocks on the way.
    EXPECT_EQ(errorOfWriting(scratch.file("full"), 1), ErrorCode::diskFull);
    // The division rounds down, so the lines fill at most two blocks.
    EXPECT_EQ(errorOfWriting(scratch.file("full"), 2 * writeBlock / lineBytes),
              ErrorCode::diskFull);
}

} // namespace
} // namespace nordfalk
