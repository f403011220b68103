// The platform edge of a refusal: who owns the file or directory, and who the run is.
#include "driver/file_ownership.hpp"

#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk {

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

FileOwnership lookUpOwnership(const char* fileName, const std::string& directory) {
    FileOwnership ownership;
    const char* folder = directory.empty() ? "." : directory.c_str();
    char path[4200];
    std::snprintf(path, sizeof path, "%s/%s", folder, fileName);
    struct stat status {};
    if (::stat(path, &status) != 0) {
        if (::stat(folder, &status) != 0) {
            return ownership;
        }
        ownership.ofDirectory = true;
        if (directory.empty()) {
            if (::getcwd(ownership.directory, sizeof ownership.directory) == nullptr) {
                std::snprintf(ownership.directory, sizeof ownership.directory, ".");
            }
        } else {
            std::snprintf(ownership.directory, sizeof ownership.directory, "%s", folder);
        }
    }
    const uid_t run = ::geteuid();
    ownership.known = true;
    ownership.sameAccount = status.st_uid == run;
    ownership.ownerCanWrite = (status.st_mode & S_IWUSR) != 0;
    ownership.owner = accountName(status.st_uid);
    ownership.run = accountName(run);
    return ownership;
}

} // namespace nordfalk
