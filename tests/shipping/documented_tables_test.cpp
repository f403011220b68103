// The README and the manual pages state the program's tables: keywords, placeholders,
// limits, error codes, the steps of the failure line and the exit statuses. HACKING.md's
// matrix says which document states which table, and under which heading; this test reads
// each such table out of its document and holds it to the code both ways: every row of
// the code is there, and no row is there that the code lacks. A keyword, a placeholder, a
// limit or a code changed in the code alone fails here until its documents follow.
#include "calendar/placeholders.hpp"
#include "check/exit_status.hpp"
#include "check/explain.hpp"
#include "common/charset.hpp"
#include "common/fatal_error.hpp"
#include "common/schedule_reader.hpp"
#include "common/stop_request.hpp"
#include "common/text.hpp"
#include "driver/exit_status.hpp"
#include "driver/failure_line.hpp"
#include "edit/exit_status.hpp"
#include "schedule/keywords.hpp"
#include "support/scratch_directory.hpp"
#include "support/tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nordfalk::testing {
namespace {

// The limits the documents state, one row each: the name a document gives it (the key of
// its row) and the value, which the row states first, in groups of three digits.
struct Limit {
    std::string_view name;
    std::size_t value;
};

const Limit limits[] = {
    {"line or text", textLimit},
    {"expanded text", expandedTextLimit},
    {"line bytes", scheduleLineByteLimit},
};

// ---- Reading the documents -------------------------------------------------------------

std::string sourceFile(const std::string& relative) {
    return readBytes(std::string(NORDFALK_SOURCE_DIR) + "/" + relative);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            if (start < text.size()) {
                lines.push_back(text.substr(start));
            }
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return "";
    }
    std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Runs of blanks as one, none at either end.
std::string squeezed(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// One row of a document's table: its first cell (or a list item's tag) and the rest.
struct DocRow {
    std::string key;
    std::string text;
    std::vector<std::string> cells; // of a markdown row, each as plain text
};

struct DocTable {
    bool found = false;
    std::vector<std::string> header; // the column heads of a markdown table
    std::vector<DocRow> rows;
};

// A markdown cell as plain text: code spans become quoted ("`beacon `" gives "\"beacon \""),
// emphasis marks go.
std::string markdownText(std::string_view cell) {
    std::string out;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] == '`') {
            out += '"';
        } else if (cell.substr(i, 2) == "**") {
            ++i;
        } else {
            out += cell[i];
        }
    }
    return squeezed(out);
}

std::vector<std::string> markdownCells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    bool inCode = false;
    for (std::size_t i = 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '`') {
            inCode = !inCode;
        }
        if (c == '|' && !inCode) {
            cells.push_back(trimmed(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    return cells;
}

// The level of a markdown heading line and its text; level 0 for any other line.
int headingLevel(const std::string& line, std::string& text) {
    std::size_t level = line.find_first_not_of('#');
    if (level == 0 || level == std::string::npos || line[level] != ' ') {
        return 0;
    }
    text = trimmed(line.substr(level));
    return static_cast<int>(level);
}

// The table under the heading `heading` (up to the next heading) whose first column is
// headed `column`, or the first table there when `column` is empty.
DocTable markdownTable(const std::string& document, const std::string& heading,
                       const std::string& column) {
    DocTable table;
    bool inSection = false;
    bool inCode = false;
    bool inTable = false;
    bool wanted = false;
    int headerLines = 0;
    for (const std::string& line : linesOf(document)) {
        if (trimmed(line).starts_with("```")) {
            inCode = !inCode;
            continue;
        }
        std::string text;
        if (!inCode && headingLevel(line, text) > 0) {
            if (inSection) {
                break;
            }
            inSection = text == heading;
            continue;
        }
        if (!inSection || inCode) {
            continue;
        }
        if (!line.starts_with("|")) {
            inTable = false;
            if (wanted) {
                break;
            }
            continue;
        }
        std::vector<std::string> cells = markdownCells(line);
        if (!inTable) {
            inTable = true;
            headerLines = 0;
            wanted = column.empty() || (!cells.empty() && markdownText(cells[0]) == column);
        }
        if (!wanted) {
            continue;
        }
        for (std::string& cell : cells) {
            cell = markdownText(cell);
        }
        if (headerLines < 2) { // the column heads and the line under them
            if (headerLines++ == 0) {
                table.header = cells;
            }
            table.found = true;
            continue;
        }
        DocRow row;
        row.key = cells.empty() ? "" : cells[0];
        row.text = cells.size() < 2 ? "" : cells[1];
        row.cells = cells;
        table.rows.push_back(row);
    }
    return table;
}

// The characters groff escapes stand for, as UTF-8; anything else fails the test, so
// that no escape is compared as it is written.
std::string groffUnescaped(std::string_view text) {
    static const std::map<std::string, std::string> named = {
        {":a", "\xC3\xA4"},     {":o", "\xC3\xB6"}, {":u", "\xC3\xBC"}, {":A", "\xC3\x84"},
        {":O", "\xC3\x96"},     {":U", "\xC3\x9C"}, {"ss", "\xC3\x9F"}, {"lq", "\""},
        {"rq", "\""},           {"aq", "'"},        {"dq", "\""},       {"em", "\xE2\x80\x94"},
        {"en", "\xE2\x80\x93"}, {"..", "..."},
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        if (c == '-' || c == '.' || c == '\\' || c == 'e') {
            out += c == 'e' ? '\\' : c;
        } else if (c == '&' || c == 'c') {
        } else if (c == ' ' || c == '~') {
            out += ' ';
        } else if (c == 'f' && i + 1 < text.size()) {
            ++i; // a change of font
        } else if (c == '(' && i + 2 < text.size() &&
                   named.count(std::string(text.substr(i + 1, 2)))) {
            out += named.at(std::string(text.substr(i + 1, 2)));
            i += 2;
        } else {
            ADD_FAILURE() << "a groff escape the test does not know: \\" << text.substr(i, 3);
        }
    }
    return out;
}

// The arguments of a request line, quotes taken off.
std::vector<std::string> groffArguments(std::string_view rest) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && rest[i] == ' ') {
            ++i;
        }
        if (i == rest.size()) {
            break;
        }
        std::string argument;
        if (rest[i] == '"') {
            ++i;
            while (i < rest.size() && rest[i] != '"') {
                argument += rest[i++];
            }
            ++i;
        } else {
            while (i < rest.size() && rest[i] != ' ') {
                argument += rest[i++];
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

// A line of a manual page as text: font requests give their arguments (the alternating
// ones without blanks between them), other requests nothing.
std::string groffLineText(const std::string& line, std::string& request) {
    request.clear();
    if (!line.starts_with(".")) {
        return groffUnescaped(line);
    }
    std::size_t end = line.find(' ');
    request = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    const std::string rest = end == std::string::npos ? "" : line.substr(end + 1);
    std::vector<std::string> arguments = groffArguments(rest);
    std::string joined;
    if (request == "B" || request == "I" || request == "SH" || request == "SS") {
        for (const std::string& argument : arguments) {
            joined += (joined.empty() ? "" : " ") + argument;
        }
    } else if (request.size() == 2 &&
               std::string_view("BIR").find(request[0]) != std::string::npos &&
               std::string_view("BIR").find(request[1]) != std::string::npos) {
        for (const std::string& argument : arguments) {
            joined += argument;
        }
    } else {
        return "";
    }
    return groffUnescaped(joined);
}

std::string upperCased(std::string text) {
    for (char& c : text) {
        c = upperCaseChar(c);
    }
    return text;
}

// The tagged list (.TP items) under the section or subsection `heading` of a manual page.
DocTable groffList(const std::string& page, const std::string& heading) {
    DocTable table;
    bool inSection = false;
    enum class At { outside, tag, body } at = At::outside;
    for (const std::string& line : linesOf(page)) {
        if (line.starts_with(".\\\"")) {
            continue;
        }
        const bool isHeading = line.starts_with(".SH") || line.starts_with(".SS");
        if (!inSection && !isHeading) {
            continue; // escapes are read only where the table is
        }
        std::string request;
        std::string text = groffLineText(line, request);
        if (request == "SH" || request == "SS") {
            if (inSection) {
                break;
            }
            inSection = upperCased(squeezed(text)) == upperCased(heading);
            table.found = inSection;
            continue;
        }
        if (!inSection) {
            continue;
        }
        if (request == "TP") {
            at = At::tag;
            table.rows.push_back({});
        } else if (request == "PP" || request == "LP" || request == "P" || request == "IP") {
            at = At::outside;
        } else if (at == At::tag) {
            table.rows.back().key = squeezed(text);
            at = At::body;
        } else if (at == At::body && !text.empty()) {
            std::string& body = table.rows.back().text;
            body = squeezed(body + " " + text);
        }
    }
    return table;
}

DocTable documentTable(const std::string& document, const std::string& where) {
    const std::string text = sourceFile(document);
    if (document.ends_with(".md")) {
        // "Heading / First column" picks one of several tables under a heading.
        std::size_t slash = where.find(" / ");
        return slash == std::string::npos
                   ? markdownTable(text, where, "")
                   : markdownTable(text, where.substr(0, slash), where.substr(slash + 3));
    }
    return groffList(text, where);
}

// ---- The code's rows -------------------------------------------------------------------

// A row as a document must state it: the key of the row, and what its text must begin
// with (the whole text, or followed by ":" or a blank) or hold.
struct CodeRow {
    std::string key;
    std::string textStarts;
    std::string textHolds;
};

std::string utf8(const char* cp437) {
    char out[512];
    std::size_t used = appendInCharset(cp437, Charset::utf8, out, 0, sizeof out);
    return std::string(out, used);
}

std::vector<CodeRow> keywordRows() {
    std::vector<CodeRow> rows;
    for (const Keyword& keyword : keywords) {
        CodeRow row{std::string(keyword.name), "", ""};
        if (keyword.writes == EntryWrites::commandLine && !keyword.importPrefix.empty()) {
            row.textHolds = "\"" + std::string(keyword.importPrefix) + "\"";
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<CodeRow> placeholderRows() {
    std::vector<CodeRow> rows;
    for (const Placeholder& placeholder : placeholderTable) {
        rows.push_back({std::string("%") + placeholder.letter, "", ""});
    }
    return rows;
}

// The checker's own limits, by the option they bound.
const Limit checkerLimits[] = {
    {"--next", mostFiringsListed},
};

std::vector<CodeRow> checkerLimitRows() {
    std::vector<CodeRow> rows;
    for (const Limit& limit : checkerLimits) {
        rows.push_back({std::string(limit.name), withThousandsSeparators(limit.value), ""});
    }
    return rows;
}

std::vector<CodeRow> limitRows() {
    std::vector<CodeRow> rows;
    for (const Limit& limit : limits) {
        rows.push_back({std::string(limit.name), withThousandsSeparators(limit.value), ""});
    }
    return rows;
}

std::vector<CodeRow> errorRows() {
    std::vector<CodeRow> rows;
    for (const ErrorRow& error : errorTable) {
        rows.push_back({std::to_string(static_cast<int>(error.code)), utf8(error.message), ""});
    }
    return rows;
}

// The step words of the failure line, with "<n>" for the schedule line, as the documents
// write a piece file's name. Every place the failure line names is a row; a place it does
// not name reads "an unnamed step".
std::vector<CodeRow> stepRows() {
    constexpr std::uint64_t line = 4711;
    const std::string lineText = std::to_string(line);
    std::vector<CodeRow> rows;
    for (const FailPlaceRow& row : failPlaces) {
        char buffer[512];
        std::size_t size = writeStepWords(row.place, line, false, buffer, sizeof buffer);
        EXPECT_GT(size, 0U) << "no words for step " << static_cast<unsigned>(row.place);
        std::string words(buffer, size);
        for (std::size_t n = words.find(lineText); n != std::string::npos;
             n = words.find(lineText)) {
            words.replace(n, lineText.size(), "<n>");
        }
        char code[8];
        std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(row.place));
        rows.push_back({code, words, ""});
    }
    return rows;
}

std::string stopSignalNames() {
    std::vector<std::string> names;
    for (const StopSignal& signal : stopSignals) {
        names.emplace_back(signal.name);
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : ", ") + name;
    }
    return joined;
}

std::vector<CodeRow> runExitRows() {
    std::vector<CodeRow> rows;
    for (int status : runExitStatuses) {
        rows.push_back({std::to_string(status), "", ""});
    }
    rows.push_back({stopSignalNames(), "", ""});
    return rows;
}

std::vector<CodeRow> editExitRows() {
    std::vector<CodeRow> rows;
    for (int status : editExitStatuses) {
        rows.push_back({std::to_string(status), "", ""});
    }
    return rows;
}

std::vector<CodeRow> checkExitRows() {
    std::vector<CodeRow> rows;
    for (int status : checkExitStatuses) {
        rows.push_back({std::to_string(status), "", ""});
    }
    return rows;
}

// An exit status row is a number, or the signals that end a run ("killed by SIGTERM,
// SIGINT or SIGHUP"), named in any order.
std::string exitKey(const std::string& key) {
    if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos) {
        return key;
    }
    std::vector<std::string> names;
    for (std::size_t at = key.find("SIG"); at != std::string::npos; at = key.find("SIG", at + 1)) {
        std::size_t end = at + 3;
        while (end < key.size() && key[end] >= 'A' && key[end] <= 'Z') {
            ++end;
        }
        names.push_back(key.substr(at, end - at));
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : ", ") + name;
    }
    return joined.empty() ? key : joined;
}

std::string withoutQuotes(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c != '"') {
            out += c;
        }
    }
    return out;
}

// The tables, by the names of the columns of HACKING.md's matrix.
struct CodeTable {
    std::string_view name;
    std::vector<CodeRow> (*rows)();
    std::string (*keyOf)(const std::string&);
};

const CodeTable codeTables[] = {
    {"Keywords", keywordRows, withoutQuotes},
    {"Placeholders", placeholderRows, withoutQuotes},
    {"Limits", limitRows, withoutQuotes},
    {"Checker limits", checkerLimitRows, withoutQuotes},
    {"Error codes", errorRows, withoutQuotes},
    {"Steps", stepRows, withoutQuotes},
    {"nordfalk exit statuses", runExitRows, exitKey},
    {"nordfalk-check exit statuses", checkExitRows, exitKey},
    {"nordfalk-edit exit statuses", editExitRows, exitKey},
};

bool textStartsWith(const std::string& text, const std::string& start) {
    return text == start ||
           (text.starts_with(start) &&
            (text[start.size()] == ':' || text[start.size()] == ' ' || text[start.size()] == ','));
}

// ---- The matrix ------------------------------------------------------------------------

struct MatrixCell {
    std::string document;
    const CodeTable* table;
    std::string where; // the heading the document states the table under
};

std::vector<MatrixCell> matrix() {
    DocTable rows =
        markdownTable(sourceFile("HACKING.md"), "Docs checked against the code", "Document");
    EXPECT_TRUE(rows.found) << "HACKING.md has no matrix of documents and tables";
    std::vector<const CodeTable*> columns;
    for (std::size_t i = 1; i < rows.header.size(); ++i) {
        const CodeTable* table = nullptr;
        for (const CodeTable& candidate : codeTables) {
            if (candidate.name == rows.header[i]) {
                table = &candidate;
            }
        }
        EXPECT_NE(table, nullptr) << "HACKING.md's matrix names a table the test does not know: "
                                  << rows.header[i];
        columns.push_back(table);
    }
    std::vector<MatrixCell> cells;
    for (const DocRow& row : rows.rows) {
        const std::string document = withoutQuotes(row.key);
        cells.push_back({document, nullptr, ""}); // the document is in the matrix
        for (std::size_t i = 1; i < row.cells.size() && i <= columns.size(); ++i) {
            const std::string& where = row.cells[i];
            EXPECT_FALSE(where.empty())
                << document << ": an empty cell of the matrix; \"-\" for a table not stated";
            if (columns[i - 1] != nullptr && where != "-" && !where.empty()) {
                cells.push_back({document, columns[i - 1], where});
            }
        }
    }
    return cells;
}

// The README and every manual page are rows of the matrix, "-" where they state no table,
// so that a new page is looked at for the tables it states.
std::vector<std::string> documentsForTheSysop() {
    std::vector<std::string> documents = {"README.md"};
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(NORDFALK_SOURCE_DIR) + "/doc")) {
        documents.push_back("doc/" + entry.path().filename().string());
    }
    return documents;
}

TEST(DocumentedTables, EveryTableIsStatedSomewhereAndEveryDocumentIsInTheMatrix) {
    std::vector<MatrixCell> cells = matrix();
    for (const CodeTable& table : codeTables) {
        EXPECT_TRUE(std::any_of(cells.begin(), cells.end(),
                                [&](const MatrixCell& cell) { return cell.table == &table; }))
            << "no document states the table " << table.name;
    }
    for (const std::string& document : documentsForTheSysop()) {
        EXPECT_TRUE(std::any_of(cells.begin(), cells.end(),
                                [&](const MatrixCell& cell) { return cell.document == document; }))
            << document << " is missing in the matrix";
    }
}

TEST(DocumentedTables, EachDocumentStatesEveryRowOfTheCodeAndNoOther) {
    for (const MatrixCell& cell : matrix()) {
        if (cell.table == nullptr) {
            continue;
        }
        SCOPED_TRACE(cell.document + ", " + cell.where + ": " + std::string(cell.table->name));
        DocTable table = documentTable(cell.document, cell.where);
        ASSERT_TRUE(table.found) << "no table under that heading";
        std::map<std::string, const DocRow*> stated;
        for (const DocRow& row : table.rows) {
            const std::string key = cell.table->keyOf(row.key);
            EXPECT_TRUE(stated.emplace(key, &row).second) << "row " << key << " stated twice";
        }
        const std::vector<CodeRow> codeRows = cell.table->rows();
        ASSERT_FALSE(codeRows.empty());
        for (const CodeRow& row : codeRows) {
            auto found = stated.find(row.key);
            if (found == stated.end()) {
                ADD_FAILURE() << "the code's row " << row.key << " is not stated";
                continue;
            }
            const std::string& text = found->second->text;
            if (!row.textStarts.empty()) {
                EXPECT_TRUE(textStartsWith(withoutQuotes(text), row.textStarts))
                    << "row " << row.key << " reads \"" << text << "\", the code's \""
                    << row.textStarts << "\"";
            }
            if (!row.textHolds.empty()) {
                EXPECT_NE(text.find(row.textHolds), std::string::npos)
                    << "row " << row.key << " reads \"" << text << "\", without " << row.textHolds;
            }
            stated.erase(found);
        }
        for (const auto& [key, row] : stated) {
            ADD_FAILURE() << "the document states a row " << key << " that the code lacks";
        }
    }
}

// The reader of the documents, on small pieces of each form, so that a table it cannot
// read fails here and not as a row missing somewhere.
TEST(DocumentedTables, ReadsMarkdownTablesAndGroffListsByTheirHeading) {
    const std::string markdown = "# Top\n## One\ntext\n| A | B |\n|---|---|\n| `x` | **y** z |\n\n"
                                 "| Other | B |\n|---|---|\n| o | p |\n## Two\n| q | r |\n";
    DocTable first = markdownTable(markdown, "One", "");
    ASSERT_TRUE(first.found);
    ASSERT_EQ(first.rows.size(), 1u);
    EXPECT_EQ(first.rows[0].key, "\"x\"");
    EXPECT_EQ(first.rows[0].text, "y z");
    DocTable other = markdownTable(markdown, "One", "Other");
    ASSERT_EQ(other.rows.size(), 1u);
    EXPECT_EQ(other.rows[0].key, "o");
    EXPECT_FALSE(markdownTable(markdown, "Three", "").found);

    const std::string page =
        ".SH ONE\n.TP\n.B 5\nUnzul\\(:assiger \\fIFunktionsaufruf\\fP:\n"
        ".RB \\(lq \"beacon \" \\(rq\nand\\-so.\n.TP\n.BR SIGTERM \", \" SIGINT\n"
        "stop.\n.PP\nprose\n.SS \"Two words\"\n.TP\n.B x\ny\n";
    DocTable list = groffList(page, "one");
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0].key, "5");
    EXPECT_EQ(list.rows[0].text, "Unzul\xC3\xA4ssiger Funktionsaufruf: \"beacon \" and-so.");
    EXPECT_EQ(exitKey(list.rows[1].key), "SIGINT, SIGTERM");
    EXPECT_EQ(list.rows[1].text, "stop.");
    ASSERT_EQ(groffList(page, "Two words").rows.size(), 1u);
}

} // namespace
} // namespace nordfalk::testing
