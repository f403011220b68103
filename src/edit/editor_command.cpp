/*
 * Chooses the sysop's editor and runs it on a file through the shell, in a child process.
 * chosenEditor gives a piece of shell command text, and runEditor adds the path, waits for the
 * child and reports its exit status or signal. Only a failed fork or wait is refused here; judging
 * the editor's own result is left to the caller.
 */
#include "edit/editor_command.hpp"

#include "edit/edit_refusal.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace nordfalk {

namespace {

constexpr const char* debianEditor = "/usr/bin/sensible-editor";
constexpr int notStarted = 127; // the shell's status for a command it could not start

const char* setVariable(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so an empty VISUAL falls through to EDITOR.
    return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace

std::string chosenEditor() {
    for (const char* name : {"VISUAL", "EDITOR"}) {
        if (const char* value = setVariable(name)) {
            return value;
        }
    }
    if (::access(debianEditor, X_OK) == 0) {
        return debianEditor;
    }
    return "vi";
}

EditorEnd runEditor(const std::string& editor, const std::string& path) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction oldInterrupt {};
    struct sigaction oldQuit {};
    ::sigaction(SIGINT, &ignore, &oldInterrupt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);
    // The path goes in as the shell's first argument, never into the command text.
    const std::string command = editor + " \"$1\"";
    // Ignored signals stay ignored across exec, so the child puts the old settings back before it
    // starts the shell.
    const pid_t child = ::fork();
    if (child == 0) {
        ::sigaction(SIGINT, &oldInterrupt, nullptr);
        ::sigaction(SIGQUIT, &oldQuit, nullptr);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), "sh", path.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(notStarted);
    }
    EditorEnd end;
    int status = 0;
    pid_t waited = -1;
    if (child > 0) {
        do {
            waited = ::waitpid(child, &status, 0);
        } while (waited < 0 && errno == EINTR);
    }
    // Kept before the sigaction calls, which could overwrite the error from fork or waitpid.
    const int error = errno;
    ::sigaction(SIGINT, &oldInterrupt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    if (child < 0 || waited < 0) {
        refuseEdit("cannot start the editor " + editor, error);
    }
    // A command the shell cannot find also ends up here, as exited with status 127.
    if (WIFEXITED(status)) {
        end.exited = true;
        end.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    return end;
}

} // namespace nordfalk
