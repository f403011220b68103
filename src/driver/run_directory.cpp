#include "driver/run_directory.hpp"

#include "driver/file_ownership.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk {

namespace {

constexpr uid_t root = 0;

RunRefusal refusal(int written, const RunRefusal& line) {
    RunRefusal out = line;
    out.size = written <= 0 ? 0 : std::min(static_cast<std::size_t>(written), sizeof out.bytes - 1);
    return out;
}

} // namespace

RunRefusal judgeRunDirectory(uid_t effectiveUser, const RunDirectory& directory) {
    RunRefusal line{};
    const int pathLength = static_cast<int>(directory.path.size());
    if (effectiveUser != root) {
        return line;
    }
    if (directory.owner != root) {
        char account[32];
        if (directory.ownerName.empty()) {
            std::snprintf(account, sizeof account, "%lu",
                          static_cast<unsigned long>(directory.owner));
        } else {
            std::snprintf(account, sizeof account, "%.*s",
                          static_cast<int>(directory.ownerName.size()), directory.ownerName.data());
        }
        return refusal(std::snprintf(line.bytes, sizeof line.bytes,
                                     "nordfalk: not run as root in %.*s, which belongs to %s; "
                                     "run it as that account: runuser -u %s -- nordfalk\n",
                                     pathLength, directory.path.data(), account, account),
                       line);
    }
    if ((directory.mode & (S_IWGRP | S_IWOTH)) != 0) {
        const char* who = (directory.mode & S_IWOTH) != 0 ? "every account" : "its group";
        return refusal(std::snprintf(line.bytes, sizeof line.bytes,
                                     "nordfalk: not run as root in %.*s, where %s can write; "
                                     "run it as the account of the mailbox system: "
                                     "runuser -u ACCOUNT -- nordfalk\n",
                                     pathLength, directory.path.data(), who),
                       line);
    }
    return line;
}

RunRefusal judgeCurrentDirectory() {
    const uid_t user = ::geteuid();
    if (user != root) {
        return RunRefusal{};
    }
    char path[4096];
    if (::getcwd(path, sizeof path) == nullptr) {
        std::strcpy(path, ".");
    }
    struct stat status {};
    if (::stat(".", &status) != 0) {
        RunRefusal line{};
        return refusal(std::snprintf(line.bytes, sizeof line.bytes,
                                     "nordfalk: not run as root in %s: its owner cannot be "
                                     "read (%s)\n",
                                     path, std::strerror(errno)),
                       line);
    }
    RunDirectory directory;
    directory.path = path;
    directory.owner = status.st_uid;
    directory.mode = status.st_mode;
    RunRefusal verdict = judgeRunDirectory(user, directory);
    // The owner's name is looked up only for the message: a run as root in its own
    // directory does not pay for reading the account list.
    if (verdict.size > 0) {
        const AccountName owner = accountName(status.st_uid);
        directory.ownerName = owner.text;
        verdict = judgeRunDirectory(user, directory);
    }
    return verdict;
}

} // namespace nordfalk
