/*
 * Carries out the three actions of the editor program: editing a copy, installing a given file and
 * listing. Text passes from code page 437 to the locale's set and back line by line, and the bytes
 * to be saved are linted from a private directory first. Both changing actions open the target
 * before they take any new text and end in saveUnderLock, which compares the schedule with what
 * was opened and only then replaces it. Problems that end an action are thrown as refusals, so
 * clean-up rests on destructors.
 */
#include "edit/edit_session.hpp"

#include "check/diagnostics.hpp"
#include "check/lint.hpp"
#include "common/console.hpp"
#include "common/text.hpp"
#include "driver/failure_log.hpp"
#include "edit/atomic_save.hpp"
#include "edit/edit_refusal.hpp"
#include "edit/edit_target.hpp"
#include "edit/editor_command.hpp"
#include "edit/editors_lock.hpp"
#include "edit/locale_text.hpp"
#include "edit/schedule_lines.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace nordfalk {

namespace {

// The copy's name: the shipped vim and nano files highlight it as a schedule, and, unlike
// nordfalk.cfg itself, read and write it in the locale's set.
constexpr const char* copyName = "nordfalk.cfg.edit";
// The converted copy that lint reads.
constexpr const char* lintedName = "nordfalk.cfg";
// Longer lists of line numbers are cut here and end in a count.
constexpr std::size_t linesNamed = 10;

// Flushed on each call, so a question is on the screen before ask waits for its answer.
void say(std::string_view text) {
    Console err;
    err.fd = STDERR_FILENO;
    writeConsoleBytes(err, text);
    flushConsole(err);
}

void sayLine(const std::string& message) {
    say("nordfalk-edit: " + message + "\n");
}

std::string readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        refuseEdit("cannot read " + path, errno);
    }
    return readAndClose(fd, path);
}

// Truncates what is there, since the linted copy is written anew in each round of an edit. The
// file is for its owner alone, and a link under that name is refused, not followed.
void writeNewFile(const std::string& path, std::string_view bytes) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        refuseEdit("cannot write " + path, errno);
    }
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Kept before the close, which may overwrite errno.
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            refuseEdit("cannot write " + path, error);
        }
        written += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at the close, so its result counts too.
    if (::close(fd) != 0) {
        refuseEdit("cannot write " + path, errno);
    }
}

// The private directory of one edit (mode 0700, under $TMPDIR or /tmp), removed with its
// files unless the edited copy must be kept.
struct PrivateCopy {
    // Empty until the directory exists, which tells the destructor that there is nothing to
    // remove.
    std::string directory;
    std::string copyPath;
    std::string lintedPath;
    // Set when the schedule changed during the edit: the edited text then exists nowhere else, and
    // the refusal names its path.
    bool keep = false;

    PrivateCopy() = default;
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;
    // The linted file goes in either case, as it can be made again from the copy. rmdir takes only
    // an empty directory, so one in which the editor left a file of its own stays.
    ~PrivateCopy() {
        if (directory.empty()) {
            return;
        }
        ::unlink(lintedPath.c_str());
        if (!keep) {
            ::unlink(copyPath.c_str());
            ::rmdir(directory.c_str());
        }
    }
};

void makePrivateCopy(PrivateCopy& copy) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/nordfalk-edit.XXXXXX";
    // mkdtemp writes the chosen name over the X's, so from here on pattern is the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        // The message cuts the path at its last slash: "/var/tmp/nordfalk-edit.XXXXXX" is shown as
        // "/var/tmp".
        refuseEdit("cannot make a private directory for the copy in " +
                       pattern.substr(0, pattern.rfind('/')) +
                       " (set TMPDIR to a directory you can write to)",
                   errno);
    }
    copy.directory = pattern;
    copy.copyPath = pattern + "/" + copyName;
    copy.lintedPath = pattern + "/" + lintedName;
}

// "3", "3 and 7", "3, 7, 9 and 12 more".
std::string lineList(const std::vector<std::uint64_t>& lines) {
    std::string list;
    const std::size_t named = lines.size() > linesNamed ? linesNamed : lines.size();
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) {
            // "and" goes before the last number only when no count follows: 3, 7, 9 gives "3, 7
            // and 9", while twelve lines give ten numbers parted by commas and then "and 2 more".
            list += i + 1 == named && named == lines.size() ? " and " : ", ";
        }
        list += digitText(lines[i]);
    }
    if (named < lines.size()) {
        list += " and " + digitText(lines.size() - named) + " more";
    }
    return list;
}

std::string linesWord(const std::vector<std::uint64_t>& lines) {
    return lines.size() == 1 ? "line " : "lines ";
}

// Asks on the terminal (standard error, answered on standard input) until one of `keys` is
// typed; the end of the input answers `onEnd`.
char ask(const std::string& question, std::string_view keys, char onEnd) {
    for (;;) {
        say(question);
        std::string answer;
        char c = 0;
        ssize_t got = 0;
        // Reads byte by byte so as to take nothing past the line end; what follows is left for the
        // next question or the editor.
        while ((got = ::read(STDIN_FILENO, &c, 1)) == 1 && c != '\n') {
            answer += c;
        }
        // Only an end with nothing typed counts as no answer. A "y" followed by the end of the
        // input is still judged below.
        if (got <= 0 && answer.empty()) {
            say("\n");
            return onEnd;
        }
        // Exactly one character may remain between the blanks, and it must be one of the keys: "
        // y" is taken, while "yes" and "Y" bring the question again.
        const std::size_t first = answer.find_first_not_of(" \t\r");
        if (first != std::string::npos &&
            answer.find_first_not_of(" \t\r", first + 1) == std::string::npos &&
            keys.find(answer[first]) != std::string_view::npos) {
            return answer[first];
        }
    }
}

// "line 2, column 14: " for a character of a converted text.
std::string placeOf(const ReplacedCharacter& character) {
    std::string place = "line ";
    place += digitText(character.line);
    place += ", column ";
    place += digitText(character.column);
    place += ": ";
    return place;
}

// "byte 0x94" for a byte that is no character of its set.
std::string byteOf(const ReplacedCharacter& character) {
    char byte[16];
    // Without the cast a byte from 0x80 up could be negative as a char and print as 0xFFFFFF94
    // instead of 0x94.
    std::snprintf(byte, sizeof byte, "byte 0x%02X",
                  static_cast<unsigned char>(character.original[0]));
    return byte;
}

// The characters that came through the conversion as something else.
void listReplaced(const std::vector<ReplacedCharacter>& replaced, const ShownCharset& shown,
                  const std::string& prefix, std::string_view lacking, bool fromCp437) {
    for (const ReplacedCharacter& character : replaced) {
        std::string line = prefix;
        line += placeOf(character);
        if (character.notACharacter) {
            line += byteOf(character);
            line += " is no character of the locale's set: saved as '?'";
        } else {
            line += '\'';
            // Only the side in code page 437 goes through shownText; the other is in the locale's
            // set already. Which side that is depends on the direction of the conversion.
            line += fromCp437 ? shownText(character.original, shown) : character.original;
            line += "' ";
            line += lacking;
            line += " '";
            line += fromCp437 ? character.replacement : shownText(character.replacement, shown);
            line += '\'';
        }
        sayLine(line);
    }
}

// Cuts edited text at its line ends (CR LF, CR or LF, as a run reads them) and converts
// each line to code page 437.
std::vector<std::string> cp437Lines(const LocaleConverters& converters, std::string_view text,
                                    bool& lastLineEnded, std::vector<ReplacedCharacter>& replaced) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    lastLineEnded = true;
    // Text that ends in a line end leaves start at its size, so no empty line is added after it.
    // Empty text gives no lines and counts as ended.
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            // The line being added is numbered from 1, hence the size plus one.
            lines.push_back(cp437Line(converters, text.substr(start), lines.size() + 1, replaced));
            lastLineEnded = false;
            break;
        }
        lines.push_back(
            cp437Line(converters, text.substr(start, end - start), lines.size() + 1, replaced));
        // CR LF is stepped over as one end, everything else singly: "a\r\nb" gives two lines, but
        // "a\n\rb" gives three, the middle one empty.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// What the callers decide by: errors bring a question or a refusal, while findings without an
// error are printed and the save goes on.
struct LintVerdict {
    std::size_t errors = 0;
    std::size_t warnings = 0;
};

// Lints the converted schedule as `shownName` and prints the findings with their summary.
LintVerdict lintConverted(const PrivateCopy& copy, std::string_view bytes,
                          const std::string& shownName, const ShownCharset& shown) {
    // Lint reads from a path, so the bytes that would be saved are put in a file first; what is
    // checked is thereby what gets installed.
    writeNewFile(copy.lintedPath, bytes);
    Console out;
    Diagnostics diagnostics;
    diagnostics.out = &out;
    diagnostics.fileName = shownName;
    diagnostics.charset = shown;
    lintSchedule(copy.lintedPath, diagnostics);
    // A schedule without findings prints nothing, not even a summary.
    if (diagnostics.errors + diagnostics.warnings + diagnostics.notes > 0) {
        writeConsoleBytes(out, summaryLine(diagnostics) + "\n");
    }
    // Has to happen before the return, so that the findings stand above the question the caller
    // may ask.
    flushConsole(out);
    return LintVerdict{diagnostics.errors, diagnostics.warnings};
}

// Says what of the schedule a text editor cannot give back, and asks whether to go on with
// what a run reads.
void confirmWhatIsLost(const ScheduleLines& read, const std::vector<ReplacedCharacter>& unshown,
                       const EditTarget& target, const LocaleConverters& converters,
                       const ShownCharset& shown) {
    const std::string& name = target.schedulePath;
    // The kinds of loss are collected first, so that the user sees all of them and answers once.
    bool lost = false;
    if (read.nulBytes > 0) {
        sayLine(name + ": " + linesWord(read.nulLines) + lineList(read.nulLines) +
                (read.nulLines.size() == 1 ? " holds " : " hold ") + digitText(read.nulBytes) +
                (read.nulBytes == 1 ? " NUL byte" : " NUL bytes") +
                ", which a run drops: the copy leaves them out");
        lost = true;
    }
    if (!read.loneCrLines.empty()) {
        sayLine(name + ": a CR without a LF ends " + linesWord(read.loneCrLines) +
                lineList(read.loneCrLines) +
                ", as a run reads it: the copy ends the line there, and a save writes CR LF");
        lost = true;
    }
    // The lines read stop at the Ctrl-Z, so their count is the number of the last line a run sees.
    if (read.bytesAfterCtrlZ > 0) {
        sayLine(name + ": a Ctrl-Z ends the schedule after line " + digitText(read.lines.size()) +
                ", and a run never reads the " + digitText(read.bytesAfterCtrlZ) +
                (read.bytesAfterCtrlZ == 1 ? " byte" : " bytes") +
                " after it: the copy leaves them out");
        lost = true;
    }
    if (!unshown.empty()) {
        listReplaced(unshown, shown, name + ": ",
                     "cannot be shown in " + converters.codeset + ": the copy and a save have",
                     true);
        lost = true;
    }
    // Asked only when something is lost. The end of the input counts as no, so a call without
    // anyone to answer changes nothing.
    if (lost && ask("Edit the schedule as a run reads it, and save it so? (y)es, (n)o: ", "yn",
                    'n') != 'y') {
        refuseEdit("stopped: nothing changed");
    }
}

void saveUnderLock(const EditTarget& target, std::string_view bytes, PrivateCopy* copy) {
    // The lock comes before the comparison. The other way round, another editor could save between
    // the check and the rename, and its work would be overwritten.
    EditorsLock lock;
    takeEditorsLock(lock, target);
    if (scheduleChanged(target)) {
        if (copy != nullptr) {
            // Must be set before the throw: unwinding destroys the private copy, and its
            // destructor looks at this flag.
            copy->keep = true;
            refuseEdit(target.schedulePath +
                       " changed since the edit began, by another editor or a script: not "
                       "saved; your edited copy is kept in " +
                       copy->copyPath + " (install it with: nordfalk-edit --install " +
                       copy->copyPath + " " + target.directory + ")");
        }
        // An install has no edited copy to keep, as its text came from the caller's own file or
        // input.
        refuseEdit(target.schedulePath + " changed while it was being installed: not saved");
    }
    // Allowed only here, with the lock held: otherwise the file of a save still under way could be
    // removed.
    removeLeftOverSaves(target);
    saveSchedule(target, bytes);
}

// The schedule in the locale's character set, a plain line end after each line that had
// one; what the set cannot show is added to `unshown`.
std::string localeText(const LocaleConverters& converters, const ScheduleLines& read,
                       std::vector<ReplacedCharacter>& unshown) {
    std::string text;
    for (std::size_t i = 0; i < read.lines.size(); ++i) {
        text += localeLine(converters, read.lines[i], i + 1, unshown);
        // The last line gets an end only if it had one: lines a and b with an unended last line
        // become "a\nb".
        if (i + 1 < read.lines.size() || read.lastLineEnded) {
            text += '\n';
        }
    }
    return text;
}

} // namespace

int editSchedule(const std::string& directory) {
    LocaleConverters converters;
    openLocaleConverters(converters);
    const ShownCharset shown = shownCharsetNamed(converters.codeset);
    EditTarget target;
    // The bytes read here are what the later checks for "no changes" compare with.
    openForChanging(target, directory);
    const ScheduleLines read = readScheduleLines(target.scheduleBytes);
    std::vector<ReplacedCharacter> unshown;
    const std::string text = localeText(converters, read, unshown);
    // Asked before the private directory is made and the editor started, so a "no" costs no work.
    confirmWhatIsLost(read, unshown, target, converters, shown);
    PrivateCopy copy;
    makePrivateCopy(copy);
    writeNewFile(copy.copyPath, text);
    const std::string editor = chosenEditor();
    // Each round opens the same copy, so someone who chooses to edit again goes on from their last
    // text.
    for (;;) {
        const EditorEnd end = runEditor(editor, copy.copyPath);
        // An editor that fails or is killed counts as giving up, even if it has written to the
        // copy.
        if (!end.exited || end.status != 0) {
            refuseEdit("the editor (" + editor + ") " +
                       (end.exited ? "exited with status " +
                                         digitText(static_cast<std::uint64_t>(end.status))
                                   : "was killed by signal " +
                                         digitText(static_cast<std::uint64_t>(end.signal))) +
                       ": nothing saved");
        }
        // Read by its path again, since an editor may save by putting a new file in place of the
        // old one.
        const std::string edited = readFile(copy.copyPath);
        // An editor that gives the last line the line end it lacked changed nothing.
        if (edited == text || (!read.lastLineEnded && edited == text + "\n")) {
            sayLine("no changes made to " + target.schedulePath);
            return 0;
        }
        bool editedLastLineEnded = true;
        std::vector<ReplacedCharacter> replaced;
        const std::vector<std::string> lines =
            cp437Lines(converters, edited, editedLastLineEnded, replaced);
        // The file keeps its own last-line ending, which an editor may have changed unasked.
        const std::string bytes = scheduleBytes(lines, read.lastLineEnded);
        listReplaced(replaced, shown, "", "is not in code page 437: saved as", false);
        // A second check, on the converted bytes: an editor that turned LF into CR LF changed the
        // text, yet the lines, and so the schedule, may come out the same.
        if (bytes == target.scheduleBytes) {
            sayLine("no changes made to " + target.schedulePath);
            return 0;
        }
        const LintVerdict verdict = lintConverted(copy, bytes, target.schedulePath, shown);
        if (verdict.errors > 0) {
            // The end of the input answers x, so a schedule with errors is saved only when someone
            // types s, which falls through to the save below.
            const char choice =
                ask("What now? (e)dit again, e(x)it without saving, (s)ave anyway: ", "exs", 'x');
            // Edited again, the copy is still compared with the schedule: one left as it
            // was after the question is linted and asked about again, not taken as unchanged.
            if (choice == 'e') {
                continue;
            }
            if (choice == 'x') {
                sayLine("nothing saved");
                return statusNotSaved;
            }
        }
        // Handing over the copy lets it survive if the schedule has changed meanwhile.
        saveUnderLock(target, bytes, &copy);
        sayLine("installed the new schedule " + target.schedulePath);
        return 0;
    }
}

int installSchedule(const std::string& directory, const std::string& file, InstallFrom from) {
    LocaleConverters converters;
    std::string codeset;
    // Code page 437 input needs no conversion, so the converters stay unopened and the locale's
    // set serves only to show messages.
    if (from == InstallFrom::locale) {
        openLocaleConverters(converters);
        codeset = converters.codeset;
    } else {
        codeset = localeCodeset();
    }
    const ShownCharset shown = shownCharsetNamed(codeset);
    EditTarget target;
    // Opened before the input is read, which may take long on a pipe: a change to the schedule in
    // that time is noticed before the save.
    openForChanging(target, directory);
    const std::string name = file == "-" ? "standard input" : file;
    const std::string input = file == "-" ? readToEnd(STDIN_FILENO, name) : readFile(file);
    std::string bytes;
    if (from == InstallFrom::cp437) {
        // Even bytes in the right set are cut into lines and put together again, so what is
        // installed is what a run would read, without NULs or anything after a Ctrl-Z.
        const ScheduleLines read = readScheduleLines(input);
        bytes = scheduleBytes(read.lines, read.lastLineEnded);
    } else {
        bool lastLineEnded = true;
        std::vector<ReplacedCharacter> replaced;
        const std::vector<std::string> lines =
            cp437Lines(converters, input, lastLineEnded, replaced);
        // Bytes that are no text of the locale are no guess either: code page 437 bytes
        // mixed into UTF-8 would each become "?".
        for (const ReplacedCharacter& character : replaced) {
            if (character.notACharacter) {
                refuseEdit(name + ": " + placeOf(character) + byteOf(character) +
                           " is no character of " + converters.codeset + ": not installed, " +
                           target.schedulePath +
                           " is unchanged (code page 437 bytes go in with --from cp437)");
            }
        }
        // What is left in the list are real characters that the code page lacks; they are reported
        // but do not stop the install.
        listReplaced(replaced, shown, name + ": ", "is not in code page 437: saved as", false);
        bytes = scheduleBytes(lines, lastLineEnded);
    }
    // Holds only the linted file here; no copy for an editor is written.
    PrivateCopy copy;
    makePrivateCopy(copy);
    const LintVerdict verdict = lintConverted(copy, bytes, name, shown);
    // Refused without a question: standard input may have been the schedule itself and can then
    // give no answer.
    if (verdict.errors > 0) {
        refuseEdit(name + " has " + digitText(verdict.errors) +
                   (verdict.errors == 1 ? " error" : " errors") + ": not installed, " +
                   target.schedulePath + " is unchanged");
    }
    saveUnderLock(target, bytes, nullptr);
    return 0;
}

int listSchedule(const std::string& directory) {
    LocaleConverters converters;
    openLocaleConverters(converters);
    EditTarget target;
    // Listing changes nothing, so neither the editors' lock nor a private copy is taken.
    openForReading(target, directory);
    const ScheduleLines read = readScheduleLines(target.scheduleBytes);
    std::vector<ReplacedCharacter> unshown;
    const std::string text = localeText(converters, read, unshown);
    // The whole text is converted before any of it is written, so a refusal during the conversion
    // leaves no partial listing.
    if (int error = writeAnswer(text); error != 0) {
        refuseEdit("cannot write to standard output", error);
    }
    // These notes go to standard error, which keeps them out of a listing sent to a file, and they
    // leave the status at 0.
    listReplaced(unshown, shownCharsetNamed(converters.codeset), target.schedulePath + ": ",
                 "cannot be shown in " + converters.codeset + ": shown as", true);
    return 0;
}

} // namespace nordfalk
