// The platform edge of the run: the only place that reads the clock and the free memory.
#include "driver/clock_reading.hpp"

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace nordfalk {

ClockReading readPlatformClock() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    ClockReading reading = clockReadingAt(now.tv_sec, now.tv_nsec);
    reading.freeBytes = readFreeMemory();
    return reading;
}

// MemAvailable is used when it can be read, and the page counts of sysconf otherwise. The figure
// is in units of 1024 bytes: 2048 kB gives 2097152.
std::uint64_t readFreeMemory() {
    if (std::FILE* meminfo = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        unsigned long long kibibytes = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, meminfo) != nullptr) {
            found = std::sscanf(line, "MemAvailable: %llu kB", &kibibytes) == 1;
        }
        std::fclose(meminfo);
        if (found) {
            return static_cast<std::uint64_t>(kibibytes) * 1024;
        }
    }
    long pages = ::sysconf(_SC_AVPHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 for a value it cannot give. Cast to unsigned that would become an
    // enormous amount, so the test comes before the multiplication.
    if (pages < 0 || pageSize < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

} // namespace nordfalk
