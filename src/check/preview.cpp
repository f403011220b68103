#include "check/preview.hpp"

#include "common/fatal_error.hpp"
#include "common/output_file.hpp"
#include "common/schedule_reader.hpp"
#include "driver/run_schedule.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace nordfalk {

namespace {

constexpr std::size_t copyBlock = std::size_t{128} * 1024;

// A directory of our own under $TMPDIR (or /tmp), mode 0700, removed with its content.
struct PrivateDirectory {
    std::string path;
    PrivateDirectory() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/nordfalk-check-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            raiseFatalError(openErrorCode(errno), FailPlace::unknown);
        }
        path = pattern;
    }
    ~PrivateDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;
};

// Copies the schedule byte for byte, opened as a run opens it.
void copySchedule(const std::string& from, const std::string& to) {
    ScheduleReader source = openScheduleFile(from);
    OutputFile target = openOutputFile(to, FailPlace::unknown, FailPlace::unknown);
    std::vector<char> block(copyBlock);
    for (;;) {
        ssize_t n = ::read(source.fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            raiseFatalError(ErrorCode::pathAccessError, FailPlace::scheduleRead);
        }
        if (n == 0) {
            break;
        }
        writeOutputBytes(target, std::string_view(block.data(), static_cast<std::size_t>(n)));
    }
    closeOutputFile(target);
}

std::vector<std::string> writtenFiles(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (name != scheduleFileName) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

void showFile(const std::string& path, const std::string& name, Console& out) {
    writeConsoleBytes(out, "==> " + name + " <==\n");
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    std::vector<char> block(copyBlock);
    ssize_t n;
    while ((n = ::read(fd, block.data(), block.size())) > 0) {
        writeConsoleBytes(out, std::string_view(block.data(), static_cast<std::size_t>(n)));
    }
    ::close(fd);
}

} // namespace

int previewRun(const std::string& path, const ClockReading& reading, Console& out) {
    PrivateDirectory scratch;
    copySchedule(path, pathInDirectory(scratch.path, scheduleFileName));
    int status = runAndReport(reading, out, scratch.path);
    for (const std::string& name : writtenFiles(scratch.path)) {
        showFile(pathInDirectory(scratch.path, name), name, out);
    }
    flushConsole(out);
    return status;
}

} // namespace nordfalk
