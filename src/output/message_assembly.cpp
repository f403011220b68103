#include "output/message_assembly.hpp"

#include "common/program_identity.hpp"
#include "output/import_file.hpp"
#include "schedule/word_splitter.hpp"

namespace nordfalk {

namespace {

// The name of a piece of message <n>: "nf_" + n + extension, all lower case, as the
// mailbox system's commands name it. Line numbers of six digits and more give names
// longer than eight characters; they are used as they are.
std::string pieceName(const std::string& entryNumber, std::string_view extension) {
    std::string name = "nf_";
    name += entryNumber;
    name += extension;
    return name;
}

// A line of a piece file or of the command block. None can pass the text limit: the send
// line holds the first three fields of one expanded text, which leaves room for the
// console's prefix, and five characters more; the others hold file names. An export line can: it is
// checked as every import line is, by writeImportLine.
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string line;
    for (std::string_view piece : pieces) {
        line.append(piece);
    }
    return line;
}

} // namespace

std::string exportLine(const std::string& entryNumber, std::string_view field) {
    return joined({"export -a ", pieceName(entryNumber, ".s02"), " ", field});
}

void assembleMessage(RunFiles& files, const std::string& entryNumber,
                     std::string_view expandedText) {
    OutputFile& importFile = files.importFile.file;
    std::string firstWord(expandedText);
    std::string secondWord;
    std::string thirdWord;
    std::string remainingText;
    splitFirstWord(firstWord, secondWord);
    splitFirstWord(secondWord, thirdWord);
    splitFirstWord(thirdWord, remainingText);

    const std::string s01 = pieceName(entryNumber, ".s01");
    const std::string s02 = pieceName(entryNumber, ".s02");
    const std::string s03 = pieceName(entryNumber, ".s03");
    const std::string message = pieceName(entryNumber, ".imp");

    PlacedFile sendPiece = openPlacedFile(files, s01, PlaceRole::piece, FailPlace::sendLineOpen,
                                          FailPlace::sendLineWrite);
    writeOutputLine(sendPiece.file, joined({"s ", firstWord, " #", secondWord, " ", thirdWord}));
    closePiece(files, sendPiece);

    // What is left after three fields is a rest the splitter gave, with its gaps shrunk
    // already: splitting it again only cuts at the next "#", so the fields are cut off a
    // view that moves on instead of copying what remains for every field.
    const std::string exportPrefix = exportLine(entryNumber, "");
    std::string_view remaining = remainingText;
    while (!remaining.empty()) {
        writeImportLine(importFile, exportPrefix, cutShrunkField(remaining));
    }

    PlacedFile signaturePiece = openPlacedFile(files, s03, PlaceRole::piece,
                                               FailPlace::signatureOpen, FailPlace::signatureWrite);
    writeOutputLine(signaturePiece.file, "");
    writeOutputLine(signaturePiece.file,
                    joined({"Created by NORDFALK V", programVersion, ", ", authorAddress}));
    writeOutputLine(signaturePiece.file, "nnnn");
    writeOutputLine(signaturePiece.file, joined({"impdel ", message}));
    closePiece(files, signaturePiece);

    writeImportLine(importFile, joined({"o copy ", s01, "+", s02, "+", s03, " ", message}));
    writeImportLine(importFile, joined({"o del ", s01}));
    writeImportLine(importFile, joined({"o del ", s02}));
    writeImportLine(importFile, joined({"o del ", s03}));
    writeImportLine(importFile, joined({"import ", message}));
    writeImportLine(importFile, joined({"impdel ", importFileName}));
}

} // namespace nordfalk
