/*
 * Gives tests temporary directories, a file-backed console and byte-for-byte file access. The
 * constructors create their directory or file under /tmp and the destructors remove it, so a path
 * must not be used after its object is gone. Failures in creating, reading or writing are reported
 * through ADD_FAILURE, which lets the test carry on.
 */
#include "support/scratch_directory.hpp"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk::testing {

ScratchDirectory::ScratchDirectory() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char name[] = "/tmp/nordfalk-test-XXXXXX";
    if (::mkdtemp(name) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch directory";
    }
    path = name;
}

ScratchDirectory::~ScratchDirectory() {
    // Errors land here instead of being thrown out of a destructor.
    std::error_code ignored;
    // Tests may leave read-only directories behind; make them writable before removing.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

std::string ScratchDirectory::file(const std::string& name) const {
    return path + "/" + name;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
    struct stat status {};
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return ::lstat(path.c_str(), &status) == 0;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out write errors that buffering would hide until the stream closes; a
    // failed open shows up too.
    if (!out.flush()) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

std::vector<std::string> listDirectory(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    // The iterator's order is unspecified, so sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

CapturedConsole::CapturedConsole() {
    char name[] = "/tmp/nordfalk-console-XXXXXX";
    console.fd = ::mkstemp(name);
    if (console.fd < 0) {
        ADD_FAILURE() << "cannot make a console file";
    }
    path = name;
}

CapturedConsole::~CapturedConsole() {
    if (console.fd >= 0) {
        ::close(console.fd);
        ::unlink(path.c_str());
    }
}

std::string CapturedConsole::bytes() {
    // Flushed first, because readBytes opens the file by its path and sees only what has reached
    // it.
    flushConsole(console);
    return readBytes(path);
}

std::string crlfLines(std::initializer_list<std::string> lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace nordfalk::testing
