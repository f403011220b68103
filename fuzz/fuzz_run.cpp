// libFuzzer target: arbitrary bytes as the schedule of a whole run, at an arbitrary time.
// The first eight bytes choose the clock reading (and the free-memory figure); the rest is
// nordfalk.cfg. Every run happens in one scratch directory, emptied after each input.
#include "calendar/calendar.hpp"
#include "common/console.hpp"
#include "driver/clock_reading.hpp"
#include "driver/run_schedule.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Eight bytes because readingOf also copies the whole header into a 64-bit integer.
constexpr std::size_t headerSize = 8;

// The static local runs the lambda on the first call alone, so later inputs in this process reuse
// one directory. The name is a writable array because mkdtemp replaces the X's in place.
const std::string& scratchDirectory() {
    static const std::string path = [] {
        char name[] = "/tmp/nordfalk-fuzz-XXXXXX";
        if (::mkdtemp(name) == nullptr) {
            std::abort();
        }
        return std::string(name);
    }();
    return path;
}

void emptyDirectory(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        return;
    }
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            ::unlink((path + "/" + name).c_str());
        }
    }
    ::closedir(dir);
}

// Reads eight bytes, so the caller checks the size first. Remainders bring each date and time
// field into range: year bytes FF FF give 65535 % 230 = 215, hence 2185.
nordfalk::ClockReading readingOf(const std::uint8_t* header) {
    nordfalk::ClockReading reading;
    reading.year = 1970 + (header[0] | header[1] << 8) % 230;
    reading.month = 1 + header[2] % 12;
    // Year and month must be set before this: in February 2000 a byte of 28 gives day 29, and 29
    // wraps to day 1.
    reading.day = 1 + header[3] % nordfalk::daysInMonth(reading.year, reading.month);
    reading.hour = header[4] % 24;
    reading.minute = header[5] % 60;
    reading.second = header[6] % 61;
    std::uint64_t freeBytes = 0;
    std::memcpy(&freeBytes, header, sizeof freeBytes);
    reading.freeBytes = freeBytes;
    return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    nordfalk::ClockReading reading;
    // A shorter input keeps the default reading and becomes the schedule whole.
    if (size >= headerSize) {
        reading = readingOf(data);
        data += headerSize;
        size -= headerSize;
    }
    const std::string& dir = scratchDirectory();
    int fd =
        ::open((dir + "/nordfalk.cfg").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    ::close(fd);
    nordfalk::Console console;
    console.fd = devNull;
    (void)nordfalk::runAndReport(reading, console, dir);
    // Files left behind would make the next input's result depend on this one.
    emptyDirectory(dir);
    return 0;
}
