/*
 * Runs assembleMessage in a fresh scratch directory and compares the piece files and nordfalk.imp
 * byte for byte with what the message text calls for. The import file is opened before a message
 * is assembled, and results are read once finishRun, or finishRunAfterFailure for a piece that
 * cannot be written, has closed the run. The fixed lines come from commandBlock and
 * signaturePiece; for random texts messageByTheRule works out the lines that depend on the fields
 * by splitting again and again.
 */
#include "build_config.hpp"
#include "common/fatal_error.hpp"
#include "common/text.hpp"
#include "output/import_file.hpp"
#include "output/message_assembly.hpp"
#include "schedule/word_splitter.hpp"
#include "support/scratch_directory.hpp"
#include "support/tables.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk {
namespace {

using testing::crlfLines;
using testing::keywordNamed;
using testing::readBytes;
using testing::ScratchDirectory;

// The version is spelled out here while the address comes from a macro, so a new version text in
// the program fails these tests until this line follows.
const std::string signature =
    std::string("Created by NORDFALK V1.0i, ") + NORDFALK_AUTHOR_ADDRESS_TEXT;

// The import lines that close a message, after its exports. Their order matters: the three pieces
// are joined into one .imp file before they are deleted, and that file is imported only once it is
// complete.
std::string commandBlock(const std::string& n) {
    return crlfLines({"o copy nf_" + n + ".s01+nf_" + n + ".s02+nf_" + n + ".s03 nf_" + n + ".imp",
                      "o del nf_" + n + ".s01", "o del nf_" + n + ".s02", "o del nf_" + n + ".s03",
                      "import nf_" + n + ".imp", "impdel nordfalk.imp"});
}

// The third piece ends up last in the joined file, so for "3" the final line of nf_3.imp is the
// command that names nf_3.imp itself. The empty line in front keeps the signature apart from the
// exported text.
std::string signaturePiece(const std::string& n) {
    return crlfLines({"", signature, "nnnn", "impdel nf_" + n + ".imp"});
}

// The first three fields go into the send line, and each field after them becomes one export into
// nf_3.s02. That second piece is missing from the listing because assembly only names it in the
// commands and does not create it.
TEST(MessageAssembly, WorkedExample) {
    ScratchDirectory scratch;
    RunFiles files;
    openImportFile(files, scratch.path);
    assembleMessage(files, "3", "ALL#7#Weekly news#part1#part2");
    finishRun(files);
    EXPECT_EQ(readBytes(scratch.file("nf_3.s01")), "s ALL #7 Weekly news\r\n");
    EXPECT_EQ(readBytes(scratch.file("nf_3.s03")), signaturePiece("3"));
    EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")),
              crlfLines({"export -a nf_3.s02 part1", "export -a nf_3.s02 part2"}) +
                  commandBlock("3"));
    EXPECT_EQ(testing::listDirectory(scratch.path),
              (std::vector<std::string>{"nf_3.s01", "nf_3.s03", "nordfalk.imp"}));
}

TEST(MessageAssembly, FieldCounts) {
    struct Case {
        const char* text;
        const char* sendLine;
        std::vector<std::string> exports;
    };
    // A field that is missing leaves its place empty but keeps the characters around it: "Hello"
    // has neither second nor third field and gives "s Hello # " with the blank at the end. An
    // empty field between two "#" still gets its export line, whereas a "#" at the very end adds
    // none.
    const Case cases[] = {
        {"Hello", "s Hello # ", {}},
        {"ALL#7", "s ALL #7 ", {}},
        {"ALL#7#T", "s ALL #7 T", {}},
        {"ALL##T", "s ALL # T", {}},
        {"ALL#7#T#x#", "s ALL #7 T", {"x"}},
        {"ALL#7#T#x##y", "s ALL #7 T", {"x", "", "y"}},
        {"ALL#7#T#a#b#c", "s ALL #7 T", {"a", "b", "c"}},
        {"ALL#7#Weekly news#line one", "s ALL #7 Weekly news", {"line one"}},
        {"#", "s  # ", {}},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        RunFiles files;
        openImportFile(files, scratch.path);
        assembleMessage(files, "12", c.text);
        finishRun(files);
        std::string exports;
        for (const std::string& field : c.exports) {
            exports += "export -a nf_12.s02 " + field + "\r\n";
        }
        EXPECT_EQ(readBytes(scratch.file("nf_12.s01")), std::string(c.sendLine) + "\r\n") << c.text;
        EXPECT_EQ(readBytes(scratch.file("nf_12.s03")), signaturePiece("12")) << c.text;
        EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")), exports + commandBlock("12")) << c.text;
    }
}

// The files of one message as the rule builds them: the splitter applied to the text, then
// to each rest it leaves, one field at a time.
struct MessageFiles {
    std::string sendPiece;
    std::string importFile;
};

// A slow but plain model of assembleMessage. Each split keeps the field in its first argument and
// puts the rest into the second, so chaining words[0] to words[2] peels off three fields and
// leaves the exports in remaining.
MessageFiles messageByTheRule(const std::string& n, const std::string& text) {
    std::string words[3] = {text, "", ""};
    std::string remaining;
    splitFirstWord(words[0], words[1]);
    splitFirstWord(words[1], words[2]);
    splitFirstWord(words[2], remaining);
    MessageFiles files;
    files.sendPiece = "s " + words[0] + " #" + words[1] + " " + words[2] + "\r\n";
    std::string next;
    // An empty rest ends the loop, an empty field does not. With "x##y" the rounds give "x", ""
    // and "y"; with "x#" only "x", as nothing is left after the separator.
    while (!remaining.empty()) {
        splitFirstWord(remaining, next);
        files.importFile += "export -a nf_" + n + ".s02 " + remaining + "\r\n";
        remaining.swap(next);
    }
    files.importFile += commandBlock(n);
    return files;
}

// Texts of every shape the fields can take (runs of blanks and "@" anywhere, empty fields,
// a "#" at either end, a great many fields) written exactly as the rule gives them.
TEST(MessageAssembly, EveryFieldAsSplittingAgainAndAgainGivesIt) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(4200);
    // Blank and "#" stand twice to make runs of gaps and empty fields more frequent.
    const char alphabet[] = {' ', ' ', '@', '#', '#', 'a', 'B', '\x84'};
    std::vector<std::string> texts;
    for (int round = 0; round < 300; ++round) {
        std::string text(random() % 80, 'x');
        for (char& c : text) {
            c = alphabet[random() % sizeof alphabet];
        }
        texts.push_back(text);
    }
    std::string manyFields = "ALL#7#T";
    // The longer addition is four bytes, so checking for four keeps the text within textLimit
    // whichever one is drawn. "# @x" also puts a run of gaps into a field, which must come out as
    // " x".
    while (manyFields.size() + 4 <= textLimit) {
        manyFields += random() % 3 == 0 ? "# @x" : "#y";
    }
    texts.push_back(manyFields);
    for (const std::string& text : texts) {
        ScratchDirectory scratch;
        RunFiles files;
        openImportFile(files, scratch.path);
        assembleMessage(files, "9", text);
        finishRun(files);
        const MessageFiles expected = messageByTheRule("9", text);
        ASSERT_EQ(readBytes(scratch.file("nf_9.s01")), expected.sendPiece) << text;
        ASSERT_EQ(readBytes(scratch.file("nordfalk.imp")), expected.importFile) << text;
    }
}

TEST(MessageAssembly, TwoMessagesAndABeaconAfterThem) {
    ScratchDirectory scratch;
    // The old content is longer than the new send line, so anything left of it would show up in
    // the comparison below.
    testing::writeBytes(scratch.file("nf_3.s01"), "an old piece that is emptied first\r\n");
    RunFiles files;
    openImportFile(files, scratch.path);
    OutputFile& importFile = files.importFile.file;
    // The import file must hold the entries in the order of these calls. The second message has
    // three fields only and so adds its command block without any export.
    assembleMessage(files, "3", "A#1#T#x");
    assembleMessage(files, "8", "B#2#U");
    writeCommandLine(importFile, keywordNamed("BAKE"), "after");
    finishRun(files);
    EXPECT_EQ(readBytes(scratch.file("nf_3.s01")), "s A #1 T\r\n");
    EXPECT_EQ(readBytes(scratch.file("nf_8.s01")), "s B #2 U\r\n");
    EXPECT_EQ(readBytes(scratch.file("nf_8.s03")), signaturePiece("8"));
    EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")), "export -a nf_3.s02 x\r\n" +
                                                           commandBlock("3") + commandBlock("8") +
                                                           "beacon after\r\n");
}

// A piece file that cannot be written ends the run in the middle of its entry: the entries
// before it stay whole, and nothing of this one is left, neither its import lines nor a
// piece, whichever piece failed.
TEST(MessageAssembly, FailuresLeaveExactlyWhatWasWrittenBefore) {
    struct Case {
        const char* piece; // the file replaced by a fault
        bool fullDisk;     // a link to /dev/full, else a directory
        ErrorCode code;
        FailPlace place;
    };
    // Opening a directory for writing fails, while /dev/full opens normally and then refuses the
    // data with a full disk. That way each of the two pieces fails once at the open and once at
    // the write, each with its own place.
    const Case cases[] = {
        {"nf_5.s01", false, ErrorCode::pathAccessError, FailPlace::sendLineOpen},
        {"nf_5.s01", true, ErrorCode::diskFull, FailPlace::sendLineWrite},
        {"nf_5.s03", false, ErrorCode::pathAccessError, FailPlace::signatureOpen},
        {"nf_5.s03", true, ErrorCode::diskFull, FailPlace::signatureWrite},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        const std::string faulty = scratch.file(c.piece);
        // Both calls return 0 on success, so one check covers either kind of fault.
        ASSERT_EQ(
            c.fullDisk ? ::symlink("/dev/full", faulty.c_str()) : ::mkdir(faulty.c_str(), 0755), 0);
        // Declared outside the try block because the handler still needs it to finish the run.
        RunFiles files;
        try {
            openImportFile(files, scratch.path);
            writeCommandLine(files.importFile.file, keywordNamed("BAKE"), "earlier");
            // Ends the beacon's entry before the message begins, so that the failure falls into a
            // later entry and the beacon line has to survive it.
            endEntry(files);
            assembleMessage(files, "5", "A#1#T#x");
            ADD_FAILURE() << c.piece << " was written";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code, c.code) << c.piece;
            EXPECT_EQ(error.place, c.place) << c.piece;
            EXPECT_TRUE(finishRunAfterFailure(files)) << c.piece;
        }
        EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")), "beacon earlier\r\n") << c.piece;
        // The piece listed is the planted fault itself. When nf_5.s03 fails, an nf_5.s01 left
        // behind would appear here as an extra name.
        EXPECT_EQ(testing::listDirectory(scratch.path),
                  (std::vector<std::string>{c.piece, "nordfalk.imp"}))
            << c.piece;
    }
}

// Seven digits must reach the file names and every command uncut. Without a fourth field the
// import file is the command block alone.
TEST(MessageAssembly, NamesOfLinesFrom100000OnAreUsedAsTheyAre) {
    ScratchDirectory scratch;
    RunFiles files;
    openImportFile(files, scratch.path);
    assembleMessage(files, "1234567", "A#1#T");
    finishRun(files);
    EXPECT_EQ(readBytes(scratch.file("nf_1234567.s01")), "s A #1 T\r\n");
    EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")), commandBlock("1234567"));
}

} // namespace
} // namespace nordfalk
