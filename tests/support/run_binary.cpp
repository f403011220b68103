#include "support/run_binary.hpp"

#include "build_config.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nordfalk::testing {

namespace {

/// The environment entry, name and value, that preloads the test clock into the program
/// alone. Under qemu-user (a cross build) qemu hands it to the program it runs: a program
/// of the build machine that starts the one under test (setpriv, flock, script) would
/// otherwise see a library of another architecture and say so.
struct EnvironmentEntry {
    const char* name;
    std::string value;
};

EnvironmentEntry testClockPreload() {
#if NORDFALK_UNDER_QEMU
    return {"QEMU_SET_ENV", std::string("LD_PRELOAD=") + NORDFALK_TEST_CLOCK_LIBRARY};
#else
    return {"LD_PRELOAD", NORDFALK_TEST_CLOCK_LIBRARY};
#endif
}

std::string preloadAssignment() {
    const EnvironmentEntry preload = testClockPreload();
    return std::string(preload.name) + "='" + preload.value + "'";
}

} // namespace

std::string testClockValue(const std::string& time) {
    std::tm fields{};
    int consumed = 0;
    if (std::sscanf(time.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &fields.tm_year, &fields.tm_mon,
                    &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec,
                    &consumed) != 6) {
        ADD_FAILURE() << "not a clock of the form YYYY-MM-DD hh:mm:ss[.fraction]: " << time;
        return "0";
    }
    std::string fraction = time.substr(static_cast<std::size_t>(consumed));
    if (!fraction.empty() && (fraction[0] != '.' || fraction.size() > 10 ||
                              fraction.find_first_not_of("0123456789", 1) != std::string::npos)) {
        ADD_FAILURE() << "not a fraction of a second: " << time;
        return "0";
    }
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    return std::to_string(static_cast<long long>(::timegm(&fields))) + fraction;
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
    // console alone, as under cron. The clock library is preloaded into the program alone;
    // a sanitizer runtime that is a library of its own must then be told that it does not
    // come first.
    std::string start = "( for fd in $(ls /proc/$BASHPID/fd); do [ \"$fd\" -gt 2 ] && "
                        "eval \"exec $fd>&-\"; done 2>/dev/null\n" +
                        options.limits + "\nexport TZ='" + options.timeZone +
                        "' NORDFALK_TEST_CLOCK='" + testClockValue(options.time) + "' " +
                        (options.testClock ? preloadAssignment() : std::string()) +
                        " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                        "verify_asan_link_order=0\"\nexec '" +
                        program + "' " + options.arguments + " )";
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

std::vector<RunResult> runAtEach(const std::string& program, const std::string& directory,
                                 const RunOptions& options,
                                 const std::vector<std::int64_t>& instants,
                                 const std::string& collected) {
    ScratchDirectory capture;
    std::string clocks;
    for (std::int64_t instant : instants) {
        clocks += " " + std::to_string(instant);
    }
    const std::string out = capture.file("out.$i");
    std::string start = "NORDFALK_TEST_CLOCK=$clock " + preloadAssignment() + " '" + program +
                        "' " + options.arguments;
    std::string body = collected.empty()
                           ? start + " > \"" + out + "\" 2> \"" + capture.file("errors.$i") + "\""
                           : "rm -f '" + collected + "'; " + start + " >/dev/null 2> \"" +
                                 capture.file("errors.$i") + "\"";
    body += "; echo $? > \"" + capture.file("status.$i") + "\"";
    if (!collected.empty()) {
        body += "; cat '" + collected + "' > \"" + out + "\" 2>/dev/null";
    }
    std::string script = "cd '" + directory + "' || exit 99\n" + options.limits + "\nexport TZ='" +
                         options.timeZone +
                         "' ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                         "verify_asan_link_order=0\"\n"
                         "i=0\nfor clock in" +
                         clocks + "; do\n" + body + "\ni=$((i + 1))\ndone\n";
    std::string command =
        "bash -c \"$(cat <<'NORDFALK_SCRIPT'\n" + script + "\nNORDFALK_SCRIPT\n)\"";
    int raw = std::system(command.c_str());
    EXPECT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "the starts failed";
    std::vector<RunResult> results(instants.size());
    for (std::size_t i = 0; i < instants.size(); ++i) {
        const std::string n = std::to_string(i);
        results[i].status = std::atoi(readBytes(capture.file("status." + n)).c_str());
        results[i].errors = readBytes(capture.file("errors." + n));
        if (exists(capture.file("out." + n))) {
            results[i].console = readBytes(capture.file("out." + n));
        }
    }
    return results;
}

StartedProgram startProgram(const std::string& program, const std::string& directory,
                            const RunOptions& options, int outputFd,
                            const ScratchDirectory& capture) {
    StartedProgram started;
    started.errorsPath = capture.file("errors");
    // Emptied here, not in the child: a child that a signal ends before it gets that far
    // must not leave the last program's errors behind as its own.
    writeBytes(started.errorsPath, "");
    const std::string clock = testClockValue(options.time);
    pid_t child = ::fork();
    if (child == 0) {
        int errors = ::open(started.errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int input = ::open("/dev/null", O_RDONLY);
        if (errors < 0 || input < 0 || ::chdir(directory.c_str()) != 0 || ::dup2(input, 0) < 0 ||
            ::dup2(outputFd, 1) < 0 || ::dup2(errors, 2) < 0) {
            ::_exit(127);
        }
        // The program starts with the three standard descriptors alone, as under cron.
        for (int fd = 3; fd < 1024; ++fd) {
            ::close(fd);
        }
        ::setenv("TZ", options.timeZone.c_str(), 1);
        ::setenv("NORDFALK_TEST_CLOCK", clock.c_str(), 1);
        const EnvironmentEntry preload = testClockPreload();
        ::setenv(preload.name, preload.value.c_str(), 1);
        ::setenv("LC_ALL", "C", 1);
        std::string asan = "verify_asan_link_order=0";
        if (const char* before = std::getenv("ASAN_OPTIONS"); before != nullptr) {
            asan = std::string(before) + ":" + asan;
        }
        ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
        // A stop signal ignored by the test runner must not be ignored by the program.
        for (int number : {SIGTERM, SIGINT, SIGHUP}) {
            std::signal(number, SIG_DFL);
        }
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child < 0) {
        ADD_FAILURE() << "cannot start " << program;
    }
    started.pid = child;
    return started;
}

ProgramEnd waitForProgram(const StartedProgram& started, int seconds) {
    ProgramEnd end;
    if (started.pid < 0) {
        return end;
    }
    int status = 0;
    const std::time_t deadline = std::time(nullptr) + seconds;
    pid_t done = 0;
    while ((done = ::waitpid(started.pid, &status, WNOHANG)) == 0) {
        if (std::time(nullptr) > deadline) {
            ADD_FAILURE() << "the program did not end within " << seconds << " s";
            ::kill(started.pid, SIGKILL);
            ::waitpid(started.pid, &status, 0);
            return end;
        }
        ::usleep(1000);
    }
    if (done == started.pid && WIFEXITED(status)) {
        end.exited = true;
        end.status = WEXITSTATUS(status);
    } else if (done == started.pid && WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    end.errors = readBytes(started.errorsPath);
    return end;
}

std::string bannerBytes() {
    return std::string("\r\nNordFalk V1.0i von ") + NORDFALK_AUTHOR_ADDRESS_TEXT + "\r\n\r\n";
}

std::string reportBytes(const std::string& message, const std::string& address) {
    return "\r\n" + message + " in Modul NORDFALK an Adresse " + address + "\r\n";
}

std::string lostPart(const std::string& minute, std::uint64_t firstLost) {
    const std::string what = firstLost <= 1 ? "every entry of " + minute
                                            : "the entries of " + minute + " from schedule line " +
                                                  std::to_string(firstLost) + " on";
    return "; lost for good: " + what + "; what they would have written: nordfalk-check --at '" +
           minute + "'";
}

std::string minuteOf(const std::string& time) {
    return time.substr(0, std::string("YYYY-MM-DD hh:mm").size());
}

} // namespace nordfalk::testing
