// The platform edge of a refusal: what stands at the refused name, who owns it, and who the
// run is. The name is looked at with lstat: a link is named as one, so that no advice given
// for it can act on whatever it points to.
#include "driver/file_ownership.hpp"

#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk {

namespace {

// The owner's bits a step needs: of the file itself, or of the directory the file is made
// in (writing and searching it) or read from (searching it).
mode_t neededOfFile(FileAccess access) {
    return access == FileAccess::read ? S_IRUSR : access == FileAccess::write ? S_IWUSR : 0;
}

mode_t neededOfDirectory(FileAccess access) {
    return access == FileAccess::write ? (S_IWUSR | S_IXUSR) : S_IXUSR;
}

void describe(FileOwnership& ownership, const struct stat& status, mode_t needed) {
    const uid_t run = ::geteuid();
    ownership.known = true;
    ownership.sameAccount = status.st_uid == run;
    ownership.ownerLacks = needed & ~status.st_mode;
    ownership.owner = accountName(status.st_uid);
    ownership.run = accountName(run);
}

} // namespace

AccountName accountName(uid_t user) {
    AccountName name{};
    struct passwd entry {};
    struct passwd* found = nullptr;
    char strings[1024];
    if (::getpwuid_r(user, &entry, strings, sizeof strings, &found) == 0 && found != nullptr) {
        std::snprintf(name.text, sizeof name.text, "%s", entry.pw_name);
    } else {
        std::snprintf(name.text, sizeof name.text, "%lu", static_cast<unsigned long>(user));
    }
    return name;
}

FileOwnership lookUpOwnership(const char* fileName, const std::string& directory,
                              FileAccess access) {
    FileOwnership ownership;
    const char* folder = directory.empty() ? "." : directory.c_str();
    char path[4200];
    std::snprintf(path, sizeof path, "%s/%s", folder, fileName);
    struct stat status {};
    if (::lstat(path, &status) == 0) {
        if (S_ISLNK(status.st_mode)) {
            describe(ownership, status, 0);
            ownership.isLink = true;
            ssize_t length =
                ::readlink(path, ownership.linkTarget, sizeof ownership.linkTarget - 1);
            ownership.linkTarget[length > 0 ? length : 0] = '\0';
            return ownership;
        }
        describe(ownership, status, neededOfFile(access));
        if (!ownership.sameAccount || ownership.ownerLacks != 0) {
            return ownership;
        }
        ownership = FileOwnership{};
    }
    if (::stat(folder, &status) != 0) {
        return ownership;
    }
    describe(ownership, status, neededOfDirectory(access));
    ownership.ofDirectory = true;
    if (directory.empty()) {
        if (::getcwd(ownership.directory, sizeof ownership.directory) == nullptr) {
            std::snprintf(ownership.directory, sizeof ownership.directory, ".");
        }
    } else {
        std::snprintf(ownership.directory, sizeof ownership.directory, "%s", folder);
    }
    return ownership;
}

} // namespace nordfalk
