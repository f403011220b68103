#include "support/run_binary.hpp"

#include "build_config.hpp"

#include <cstdlib>
#include <sys/wait.h>

namespace nordfalk::testing {

bool haveFaketime() {
    return std::system("command -v faketime >/dev/null 2>&1") == 0;
}

RunResult runProgram(const std::string& program, const std::string& directory,
                     const RunOptions& options) {
    // What the program leaves besides its files is caught in a directory of its own.
    ScratchDirectory capture;
    const std::string consoleName = capture.file("console");
    const std::string errorsName = capture.file("errors");
    const std::string statusName = capture.file("status");
    // The limits bind the program alone, not the shell that collects its output.
    // Handles the test runner leaves open are closed first, so the program starts with the
    // console alone, as under cron.
    std::string start = "( for fd in $(ls /proc/$BASHPID/fd); do [ \"$fd\" -gt 2 ] && "
                        "eval \"exec $fd>&-\"; done 2>/dev/null\n" +
                        options.limits + "\nexport TZ=UTC; exec faketime -f '@" + options.time +
                        "' '" + program + "' " + options.arguments + " )";
    std::string console = options.consoleTarget.empty() ? std::string("> '") + consoleName + "'"
                                                        : options.consoleTarget;
    std::string script = "cd '" + directory + "' || exit 99\n" + start + " " + console + " 2>'" +
                         errorsName + "'; echo \"${PIPESTATUS[0]}\" > '" + statusName + "'";
    std::string command =
        "bash -c \"$(cat <<'NORDFALK_SCRIPT'\n" + script + "\nNORDFALK_SCRIPT\n)\"";
    int raw = std::system(command.c_str());
    RunResult result;
    if (raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) {
        result.status = std::atoi(readBytes(statusName).c_str());
    }
    if (options.consoleTarget.empty()) {
        result.console = readBytes(consoleName);
    }
    result.errors = readBytes(errorsName);
    return result;
}

std::string bannerBytes() {
    return std::string("\r\nNordFalk V1.0i von ") + NORDFALK_AUTHOR_ADDRESS_TEXT + "\r\n\r\n";
}

} // namespace nordfalk::testing
