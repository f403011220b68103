// The least work that produces a run's output: read the schedule once in the run's block
// size, find its line ends, and write exactly the bytes one real run wrote, console and
// every file, opened with the run's flags and written in the run's block size. Nothing is
// decided, expanded or formatted. The benchmark divides the run's time by this program's.
//
//   io_floor --pack CAPTURE PACK   packs what a run left in CAPTURE (its console as
//                                  console.out, every file it wrote) into PACK
//   io_floor PACK                  in a workload folder: reads nordfalk.cfg, writes PACK's
//                                  console to standard output and its files here, with the
//                                  run's calls that keep them whole and durable: the lock of
//                                  the folder, the visible import file emptied, every file
//                                  written into a scratch file beside it (a look at the file
//                                  it replaces first), one syncfs, the renames, pieces first,
//                                  and an fsync of the folder
//   io_floor --plain PACK          the same with each file written in place, and none of
//                                  those calls: what a run cost before it made them
//
// PACK is a sequence of records: a name ended by NUL ("-" for the console), the size as
// eight bytes in the machine's order, then the bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The run's block sizes: reading the schedule, and handing the console and files on.
constexpr std::size_t readBlock = std::size_t{128} * 1024;
constexpr std::size_t writeBlock = std::size_t{64} * 1024;

constexpr int writeFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;

[[noreturn]] void fail(const std::string& what) {
    std::perror(what.c_str());
    std::exit(1);
}

void writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, std::min(size, writeBlock));
        if (n <= 0) {
            fail("write");
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

std::string readWhole(const std::string& path) {
    std::string bytes;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(path);
    }
    char block[writeBlock];
    ssize_t n;
    while ((n = ::read(fd, block, sizeof block)) > 0) {
        bytes.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void appendRecord(std::string& pack, const std::string& name, const std::string& bytes) {
    pack += name;
    pack += '\0';
    std::uint64_t size = bytes.size();
    pack.append(reinterpret_cast<const char*>(&size), sizeof size);
    pack += bytes;
}

int makePack(const std::string& capture, const std::string& packPath) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(capture.c_str());
    if (dir == nullptr) {
        fail(capture);
    }
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "nordfalk.cfg" && name != "console.out") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    // The import file first, as the run opens it first; then the pieces in name order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::make_pair(a != "nordfalk.imp", a) < std::make_pair(b != "nordfalk.imp", b);
    });
    std::string pack;
    appendRecord(pack, "-", readWhole(capture + "/console.out"));
    for (const std::string& name : names) {
        std::string path = capture;
        path += '/';
        path += name;
        appendRecord(pack, name, readWhole(path));
    }
    int fd = ::open(packPath.c_str(), writeFlags, 0666);
    if (fd < 0) {
        fail(packPath);
    }
    writeAll(fd, pack.data(), pack.size());
    ::close(fd);
    return 0;
}

// Line ends found, so that the search cannot be left out. Sixteen bytes at a time where
// the processor can, as the run's own scanning does: each match subtracts -1 from its
// byte of a counter, which is summed up before any byte can overflow.
std::size_t countLineEnds(const char* bytes, std::size_t size) {
    std::size_t ends = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    while (i + 16 <= size) {
        __m128i counts = _mm_setzero_si128();
        for (int round = 0; round < 255 && i + 16 <= size; ++round, i += 16) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            counts = _mm_sub_epi8(counts, _mm_or_si128(_mm_cmpeq_epi8(block, carriageReturn),
                                                       _mm_cmpeq_epi8(block, lineFeed)));
        }
        __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        ends += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; i < size; ++i) {
        ends += static_cast<std::size_t>(bytes[i] == '\r' || bytes[i] == '\n');
    }
    return ends;
}

// The calls of a run that writes `name` aside: a look at what is there (emptied, for the
// import file), then the scratch file, created alone. Returns its descriptor.
int openAside(int directory, const std::string& name, bool importFile) {
    int existing = ::openat(directory, name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    struct stat replaced {};
    if (existing >= 0) {
        if (::fstat(existing, &replaced) != 0) {
            fail("fstat");
        }
        if (importFile && replaced.st_size > 0 && ::ftruncate(existing, 0) != 0) {
            fail("ftruncate");
        }
        ::close(existing);
    }
    const std::string scratch = ".nordfalk-run-" + name;
    int fd = ::openat(directory, scratch.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        fail(scratch);
    }
    if (existing >= 0 && ::fchmod(fd, replaced.st_mode & 07777) != 0) {
        fail("fchmod");
    }
    return fd;
}

int replay(const std::string& packPath, bool durable) {
    int packFd = ::open(packPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (packFd < 0 || ::fstat(packFd, &status) != 0) {
        fail(packPath);
    }
    const auto packSize = static_cast<std::size_t>(status.st_size);
    void* mapped = ::mmap(nullptr, packSize, PROT_READ, MAP_PRIVATE, packFd, 0);
    if (mapped == MAP_FAILED) {
        fail("mmap");
    }
    const char* pack = static_cast<const char*>(mapped);

    int schedule = ::open("nordfalk.cfg", O_RDONLY | O_CLOEXEC);
    if (schedule < 0) {
        fail("nordfalk.cfg");
    }
    static char block[readBlock];
    std::size_t lineEnds = 0;
    ssize_t n;
    while ((n = ::read(schedule, block, sizeof block)) > 0) {
        lineEnds += countLineEnds(block, static_cast<std::size_t>(n));
    }
    ::close(schedule);

    int directory = -1;
    if (durable) {
        directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directory < 0 || ::flock(directory, LOCK_EX | LOCK_NB) != 0) {
            fail("lock");
        }
    }
    std::vector<std::string> written;
    for (std::size_t at = 0; at < packSize;) {
        std::string name = pack + at;
        at += name.size() + 1;
        std::uint64_t stored = 0;
        std::memcpy(&stored, pack + at, sizeof stored);
        at += sizeof stored;
        const auto size = static_cast<std::size_t>(stored); // within the pack, read whole
        if (name == "-") {
            writeAll(STDOUT_FILENO, pack + at, size);
        } else {
            int fd = durable ? openAside(directory, name, written.empty())
                             : ::open(name.c_str(), writeFlags, 0666);
            if (fd < 0) {
                fail(name);
            }
            written.push_back(name);
            writeAll(fd, pack + at, size);
            if (::close(fd) != 0) {
                fail("close");
            }
        }
        at += size;
    }
    if (durable) {
        if (::syncfs(directory) != 0) {
            fail("syncfs");
        }
        // The pieces, then the import file, which the pack holds first.
        for (std::size_t i = 1; i <= written.size(); ++i) {
            const std::string& name = written[i % written.size()];
            const std::string scratch = ".nordfalk-run-" + name;
            if (::renameat(directory, scratch.c_str(), directory, name.c_str()) != 0) {
                fail("rename");
            }
        }
        if (::fsync(directory) != 0) {
            fail("fsync");
        }
        ::close(directory);
    }
    return lineEnds == static_cast<std::size_t>(-1) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--pack") == 0) {
        return makePack(argv[2], argv[3]);
    }
    if (argc == 2) {
        return replay(argv[1], true);
    }
    if (argc == 3 && std::strcmp(argv[1], "--plain") == 0) {
        return replay(argv[2], false);
    }
    std::fprintf(stderr, "usage: io_floor --pack CAPTURE PACK | io_floor [--plain] PACK\n");
    return 2;
}
