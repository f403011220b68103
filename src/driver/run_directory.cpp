/*
 * Decides whether a run started as root may go ahead in the current directory, and words a refusal
 * into a fixed buffer. Any other account passes at once. For root the directory's owner and write
 * bits are judged first; the entries are scanned for links only after that passes, because the
 * scan relies on no other account being able to add one meanwhile. At each stage a size of 0 means
 * no objection.
 */
#include "driver/run_directory.hpp"

#include "driver/file_ownership.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk {

namespace {

constexpr uid_t root = 0;

// snprintf returns the length the whole text would have had, so the size is capped at what the
// buffer holds: 600 becomes 511 of 512 bytes. `line` must stay a reference: callers fill it by the
// snprintf in the same argument list, and a copy made for a by-value parameter could be taken
// before that.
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
    // Mode 0755 leaves no bit here and passes, 0775 leaves the group's, 0777 both. The bit for
    // others is asked first, since it is the wider reach to report.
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

bool mayFollowLink(uid_t effectiveUser, uid_t linkOwner) {
    return effectiveUser != root || linkOwner == root;
}

bool isPlaceOfTheRun(std::string_view name) {
    // The comparison is exact in case, and "nf_" alone counts too.
    return name == "nordfalk.cfg" || name == "nordfalk.imp" || name.starts_with("nf_");
}

namespace {

// The first link at a place of the run that another account made, as the refusal that
// names it, its owner and where it leads; empty when there is none. Only for root: a
// root-owned directory that only root can write holds nothing another account can add
// while the run looks.
RunRefusal refuseForeignLinks(const char* path) {
    RunRefusal line{};
    DIR* dir = ::opendir(".");
    if (dir == nullptr) {
        return refusal(std::snprintf(line.bytes, sizeof line.bytes,
                                     "nordfalk: not run as root in %s: it cannot be read (%s)\n",
                                     path, std::strerror(errno)),
                       line);
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!isPlaceOfTheRun(entry->d_name)) {
            continue;
        }
        struct stat status {};
        // Without AT_SYMLINK_NOFOLLOW the status would be that of the link's target, and its owner
        // would be judged instead of the link's.
        if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(status.st_mode) || mayFollowLink(root, status.st_uid)) {
            continue;
        }
        char target[1024];
        ssize_t length = ::readlinkat(::dirfd(dir), entry->d_name, target, sizeof target - 1);
        // readlinkat writes no terminator, which is why one byte was held back. On failure the
        // length is -1 and the target becomes an empty text.
        target[length > 0 ? length : 0] = '\0';
        const AccountName owner = accountName(status.st_uid);
        line = refusal(std::snprintf(line.bytes, sizeof line.bytes,
                                     "nordfalk: not run as root in %s: %s is a link of %s's to "
                                     "%s, and a root run follows no link of another account; "
                                     "remove it, or run it as that account: runuser -u %s -- "
                                     "nordfalk\n",
                                     path, entry->d_name, owner.text, target, owner.text),
                       line);
        break;
    }
    ::closedir(dir);
    return line;
}

} // namespace

RunRefusal judgeCurrentDirectory() {
    const uid_t user = ::geteuid();
    if (user != root) {
        return RunRefusal{};
    }
    char path[4096];
    if (::getcwd(path, sizeof path) == nullptr) {
        // The path serves only the messages; the checks themselves work on ".", so a failed getcwd
        // does not weaken them.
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
        // ownerName is only a view into `owner`, so the second judgement must be made while
        // `owner` is in scope.
        directory.ownerName = owner.text;
        return judgeRunDirectory(user, directory);
    }
    return refuseForeignLinks(path);
}

} // namespace nordfalk
