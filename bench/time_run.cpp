// Starts one command with its standard output thrown away, waits for it and prints the
// elapsed wall-clock time in nanoseconds and its peak resident memory in KiB, on one line.
// The clock runs from just before the start to just after the end, so the cost of the
// shell that calls this program is not counted.
//
//   time_run COMMAND [ARGUMENT...]
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long nanosecondsNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: time_run COMMAND [ARGUMENT...]\n");
        return 2;
    }
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0) {
        std::perror("/dev/null");
        return 2;
    }
    const long long start = nanosecondsNow();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(devNull, STDOUT_FILENO);
        ::execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        ::_exit(127);
    }
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        return 2;
    }
    const long long elapsed = nanosecondsNow() - start;
    std::printf("%lld %ld\n", elapsed, usage.ru_maxrss);
    if (!WIFEXITED(status)) {
        return 1;
    }
    return WEXITSTATUS(status);
}
