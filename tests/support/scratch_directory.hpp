#pragma once

#include "common/console.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nordfalk::testing {

/// A fresh directory under /tmp for one test, removed with everything in it afterwards.
struct ScratchDirectory {
    std::string path;
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::string file(const std::string& name) const;
};

/// Every byte of a file; fails the test when it cannot be read.
std::string readBytes(const std::string& path);

/// Whether a file (or directory) of that name exists.
bool exists(const std::string& path);

/// Writes `bytes` to `path`, replacing it.
void writeBytes(const std::string& path, const std::string& bytes);

/// The names in a directory, sorted.
std::vector<std::string> listDirectory(const std::string& path);

/// A console whose bytes land in a file of its own, for reading back.
struct CapturedConsole {
    Console console;
    std::string path;
    CapturedConsole();
    ~CapturedConsole();
    CapturedConsole(const CapturedConsole&) = delete;
    CapturedConsole& operator=(const CapturedConsole&) = delete;
    /// Flushes the console and returns everything written to it so far.
    std::string bytes();
};

/// Lines joined with CR LF after each, as the program writes text files.
std::string crlfLines(std::initializer_list<std::string> lines);

} // namespace nordfalk::testing
