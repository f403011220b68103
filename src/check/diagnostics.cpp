/*
 * Formats findings, counts them by severity and sums them up. report and summaryLine share the
 * tally in Diagnostics, so a summary covers the findings reported before it is asked for.
 */
#include "check/diagnostics.hpp"

#include "common/text.hpp"

namespace nordfalk {

namespace {

// Zero counts are left out: 2 errors, 0 warnings and 1 note become "2 errors, 1 note".
void appendCount(std::string& summary, std::size_t count, const char* noun) {
    if (count == 0) {
        return;
    }
    if (!summary.empty()) {
        summary += ", ";
    }
    summary += digitText(count);
    summary += ' ';
    summary += noun;
    if (count != 1) {
        summary += 's';
    }
}

} // namespace

// The message is printed as it comes, so schedule text in it must already be converted for
// display. The caller must have set out, which starts as null.
void report(Diagnostics& diagnostics, std::uint64_t line, std::size_t column, Severity severity,
            std::string_view message) {
    std::string text = diagnostics.fileName;
    text += ':';
    text += digitText(line);
    text += ':';
    text += digitText(column);
    switch (severity) {
    case Severity::error:
        text += ": error: ";
        ++diagnostics.errors;
        break;
    case Severity::warning:
        text += ": warning: ";
        ++diagnostics.warnings;
        break;
    case Severity::note:
        text += ": note: ";
        ++diagnostics.notes;
        break;
    }
    text += message;
    text += '\n';
    writeConsoleBytes(*diagnostics.out, text);
}

std::string summaryLine(const Diagnostics& diagnostics) {
    std::string summary;
    appendCount(summary, diagnostics.errors, "error");
    appendCount(summary, diagnostics.warnings, "warning");
    appendCount(summary, diagnostics.notes, "note");
    return summary.empty() ? "no problems found" : summary;
}

} // namespace nordfalk
