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
#include <sys/mman.h>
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
            raiseFileError(FileOperation::readSchedule, errno, FailPlace::scheduleRead);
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

// Appends what is left to read of `fd` to the console.
void showBytes(int fd, Console& out) {
    std::vector<char> block(copyBlock);
    ssize_t n;
    while ((n = ::read(fd, block.data(), block.size())) > 0) {
        writeConsoleBytes(out, std::string_view(block.data(), static_cast<std::size_t>(n)));
    }
}

void showFile(const std::string& path, const std::string& name, Console& out) {
    writeConsoleBytes(out, "==> " + name + " <==\n");
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    showBytes(fd, out);
    ::close(fd);
}

// The console of the preview's run: held in memory until the run is over, since a run that
// the scratch directory stopped is not shown at all.
struct HeldConsole {
    Console console;
    HeldConsole() {
        console.fd = ::memfd_create("nordfalk-check-console", MFD_CLOEXEC);
        if (console.fd < 0) {
            throw ScratchUnusable{
                std::string("cannot hold the console of the run: ") + std::strerror(errno), false};
        }
    }
    ~HeldConsole() {
        ::close(console.fd);
    }
    HeldConsole(const HeldConsole&) = delete;
    HeldConsole& operator=(const HeldConsole&) = delete;
};

} // namespace

int previewRun(const std::string& path, const ClockReading& reading, Console& out,
               const FailureLog& log) {
    // Opened as a run opens it, and before anything is made, so that a schedule that
    // cannot be read is reported as that.
    ScheduleReader source = openScheduleFile(path);
    PrivateDirectory scratch;
    copySchedule(source, scratch);
    HeldConsole held;
    // The run's failure line is held too: a run that the scratch directory stopped says
    // nothing of its own.
    HeldConsole heldErrors;
    FailureLog heldLog = log;
    if (log.fd >= 0) {
        heldLog.fd = heldErrors.console.fd;
    }
    int status = runAndReport(reading, held.console, scratch.path, heldLog).status;
    // Every file the run writes lies in the scratch directory: a disk found full is the
    // preview's, whatever the mailbox directory has room for.
    if (status == static_cast<int>(ErrorCode::diskFull)) {
        throw ScratchUnusable{"the run found no room in a private scratch directory in '" +
                              scratch.parent +
                              "' (disk full, or a file size limit), so it is not shown"};
    }
    if (held.console.broken) {
        throw ScratchUnusable{std::string("cannot hold the console of the run: ") +
                                  std::strerror(held.console.failure),
                              false};
    }
    if (log.fd >= 0 && ::lseek(heldErrors.console.fd, 0, SEEK_SET) == 0) {
        Console errors;
        errors.fd = log.fd;
        showBytes(heldErrors.console.fd, errors);
        flushConsole(errors);
    }
    if (::lseek(held.console.fd, 0, SEEK_SET) == 0) {
        showBytes(held.console.fd, out);
    }
    for (const std::string& name : writtenFiles(scratch.path)) {
        showFile(pathInDirectory(scratch.path, name), name, out);
    }
    flushConsole(out);
    return status;
}

} // namespace nordfalk
