// nordfalk-edit: changes a mailbox directory's schedule safely, as crontab -e does: a copy
// is edited in the locale's character set, converted, checked, and installed in one rename
// with the owner and mode the run needs.
#include "common/console.hpp"
#include "common/fatal_error.hpp"
#include "common/program_identity.hpp"
#include "driver/standard_descriptors.hpp"
#include "edit/edit_refusal.hpp"
#include "edit/edit_session.hpp"

#include <csignal>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using namespace nordfalk;

// Describes the options and exit statuses that main carries out; a change to either has to be made
// in both places.
constexpr std::string_view helpText =
    "Usage: nordfalk-edit [DIR]\n"
    "       nordfalk-edit --install FILE|- [--from cp437] [DIR]\n"
    "       nordfalk-edit --list [DIR]\n"
    "Change the schedule nordfalk.cfg of the mailbox directory DIR (by default the current\n"
    "directory) safely.\n"
    "\n"
    "Without options, edit a copy of the schedule in the locale's character set with\n"
    "$VISUAL, else $EDITOR, else sensible-editor, else vi; then convert it to code page 437\n"
    "with CR LF line ends (a character the code page lacks becomes a look-alike or '?', each\n"
    "one listed), lint it, and install it in one rename with the owner, group and mode of the\n"
    "schedule it replaces. On errors: What now? (e)dit again, e(x)it without saving, (s)ave\n"
    "anyway. A schedule changed by someone else meanwhile is not overwritten.\n"
    "\n"
    "  --install FILE  install the schedule in FILE (- for standard input) the same way,\n"
    "                  without an editor; an error of lint refuses it and nothing changes\n"
    "  --from cp437    with --install: FILE holds code page 437 bytes as a run reads them,\n"
    "                  not text in the locale's character set\n"
    "  --list          print the schedule in the locale's character set\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 when the schedule was saved, unchanged or listed; 1 when nothing was\n"
    "saved (refused, failed, the editor failed, or exit without saving); 2 for a usage\n"
    "error.\n";

// The value edit also stands for "no mode option seen yet", which is how main notices a second
// --install or --list.
enum class Action { edit, install, list };

// Uses a console of its own on standard error and flushes it before returning, so the message is
// out before the process ends.
void printError(std::string_view message) {
    Console err;
    err.fd = STDERR_FILENO;
    writeConsoleBytes(err, "nordfalk-edit: ");
    writeConsoleBytes(err, message);
    writeConsoleBytes(err, "\n");
    flushConsole(err);
}

// Returns the status as well as printing, so that main can report and leave in one statement.
int usageError(const std::string& message) {
    printError(message + "\nTry 'nordfalk-edit --help' for more information.");
    return editStatusUsage;
}

// For texts that are the whole result of the call. writeAnswer gives 0 or an errno value, and a
// failure is told on standard error.
int answer(std::string_view text) {
    if (int error = writeAnswer(text); error != 0) {
        printError(std::string("cannot write to standard output: ") + std::strerror(error));
        return editStatusUsage;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before anything is opened, or a file could get the number of a closed standard
    // stream and receive its messages.
    if (!fillClosedStandardDescriptors()) {
        printError("cannot open /dev/null for a closed standard descriptor");
        return editStatusUsage;
    }
    // With both signals ignored, writing to a closed pipe or past the file size limit returns an
    // error instead of killing the process, so the refusal is reported and the destructors remove
    // the temporary files.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    Action action = Action::edit;
    std::string installFile;
    std::optional<std::string> from;
    std::optional<std::string> directory;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // After "--" no option test applies, so a directory whose name begins with a dash can be
        // given.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--help") {
            // Answered on the spot: arguments after it are not looked at, while a mistake before
            // it has been reported already.
            return answer(helpText);
        } else if (!optionsEnded && arg == "--version") {
            return answer(std::string("nordfalk-edit ") + std::string(programVersion) + "\n");
        } else if (!optionsEnded && (arg == "--install" || arg == "--list") &&
                   action != Action::edit) {
            // Reached for a repeated option too: "--install a --install b" is refused like a mix
            // of the two.
            return usageError("only one of --install and --list can be given");
        } else if (!optionsEnded && arg == "--install") {
            if (i + 1 == argc) {
                return usageError("option '--install' needs a FILE, or - for standard input");
            }
            action = Action::install;
            // The next argument is taken whatever it looks like, and the index moves past it:
            // "--install --list" installs a file named "--list".
            installFile = argv[++i];
        } else if (!optionsEnded && arg == "--list") {
            action = Action::list;
        } else if (!optionsEnded && arg == "--from") {
            if (i + 1 == argc) {
                return usageError("option '--from' needs a character set: cp437");
            }
            from = argv[++i];
            if (*from != "cp437") {
                return usageError("'" + *from + "' is no character set --from knows: use cp437");
            }
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is only one character long, so it is no option here and falls through to
            // be taken as DIR.
            return usageError("unknown option '" + std::string(arg) + "'");
        } else if (directory) {
            return usageError("only one DIR can be given");
        } else {
            directory = std::string(arg);
        }
    }
    // Checked after the loop, so that --from may stand before or after --install.
    if (from && action != Action::install) {
        return usageError("--from goes with --install");
    }
    const std::string dir = directory ? *directory : ".";
    // Refusals from any depth end here. By the time one is printed, unwinding has run the
    // destructors, so the private copy and an unplaced save file have been dealt with.
    try {
        switch (action) {
        case Action::edit:
            return editSchedule(dir);
        case Action::install:
            return installSchedule(dir, installFile,
                                   from ? InstallFrom::cp437 : InstallFrom::locale);
        case Action::list:
            return listSchedule(dir);
        }
    } catch (const EditRefusal& refusal) {
        printError(refusal.message);
    } catch (const FatalError& error) {
        // The system's own words are preferred when the error carries an errno value; otherwise
        // the text for its code is used.
        printError(
            std::string("cannot lint the schedule: ") +
            (error.systemError != 0 ? std::strerror(error.systemError) : errorMessage(error.code)));
    } catch (const std::bad_alloc&) {
        printError("out of memory");
    }
    // Each of the handlers above ends here, since an action that went through has returned its own
    // status.
    return statusNotSaved;
}
