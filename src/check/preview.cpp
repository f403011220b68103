#include "check/preview.hpp"

#include "common/error_policy.hpp"
#include "common/fatal_error.hpp"
#include "common/output_file.hpp"
#include "common/schedule_reader.hpp"
#include "driver/run_schedule.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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
    std::string parent;
    std::string path;
    PrivateDirectory() {
        const char* tmp = std::getenv("TMPDIR");
        parent = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        std::string pattern = parent + "/nordfalk-check-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw ScratchUnusable{"cannot make a private scratch directory in '" + parent +
                                  "': " + std::strerror(errno)};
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

// Copies what is left of the schedule into a new file `to`; a failing read raises with
// the schedule's place, a failing write with none.
void copyBytes(ScheduleReader& source, const std::string& to) {
    OutputFile target = openOutputFile(to, FailPlace::unknown, FailPlace::unknown);
    std::vector<char> block(copyBlock);
    for (;;) {
        ssize_t n = ::read(source.fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            raiseFatalError(errorCodeFor(FileOperation::readSchedule, errno),
                            FailPlace::scheduleRead);
        }
        if (n == 0) {
            break;
        }
        writeOutputBytes(target, std::string_view(block.data(), static_cast<std::size_t>(n)));
    }
    closeOutputFile(target);
}

// Copies the schedule byte for byte into the scratch directory. A failure to read it is
// the schedule's; a failure to write the copy is the scratch directory's.
void copySchedule(ScheduleReader& source, const PrivateDirectory& scratch) {
    try {
        copyBytes(source, pathInDirectory(scratch.path, scheduleFileName));
    } catch (const FatalError& error) {
        if (error.place != FailPlace::unknown) {
            throw;
        }
        throw ScratchUnusable{"cannot copy the schedule into a private scratch directory in '" +
                              scratch.parent + "': " +
                              (error.code == ErrorCode::diskFull
                                   ? "no room (disk full, or a file size limit)"
                                   : "writing failed")};
    }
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

int previewRun(const std::string& path, const ClockReading& reading, Console& out,
               const FailureLog& log) {
    // Opened as a run opens it, and before anything is made, so that a schedule that
    // cannot be read is reported as that.
    ScheduleReader source = openScheduleFile(path);
    PrivateDirectory scratch;
    copySchedule(source, scratch);
    int status = runAndReport(reading, out, scratch.path, log).status;
    for (const std::string& name : writtenFiles(scratch.path)) {
        showFile(pathInDirectory(scratch.path, name), name, out);
    }
    flushConsole(out);
    return status;
}

} // namespace nordfalk
