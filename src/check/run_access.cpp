/*
 * Warns of owners, modes and a held lock that would stop a run in a mailbox directory, judged from
 * file status alone and without starting a run. lintRunAccess takes the directory from the
 * schedule's path, works out the account a run there would have, and hands both on in a Look to
 * the checks of the directory, the schedule, the import file, the piece files and the lock. The
 * permission checks rest on may, and the warnings go through warn, which prints and counts them in
 * the shared Diagnostics. A file or directory that cannot be examined brings no warning.
 */
#include "check/run_access.hpp"

#include "driver/file_ownership.hpp"
#include "driver/run_schedule.hpp"
#include "output/import_file.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace nordfalk {

namespace {

constexpr uid_t root = 0;
// Piece files of a SEND entry the run writes: nf_<line>.s01 and nf_<line>.s03, as the
// message assembly names them.
constexpr std::string_view piecePrefix = "nf_";
constexpr std::string_view pieceSuffixes[] = {".s01", ".s03"};
// More piece files than this with the same fault are counted, not named one by one.
constexpr std::size_t piecesNamed = 5;

// The account a run in the directory has, with its groups.
struct RunAccount {
    uid_t user = 0;
    std::string name;
    // Order and duplicates do not matter, since may only searches for a match; empty when the
    // account's record cannot be read.
    std::vector<gid_t> groups;
};

// The groups come from two sources: for the caller, from the running process itself; for another
// account, which has no process here to ask, from the user and group databases.
RunAccount runAccount(const struct stat& directory) {
    RunAccount account;
    const uid_t caller = ::geteuid();
    account.user = caller == root ? directory.st_uid : caller;
    account.name = accountName(account.user).text;
    if (account.user == caller) {
        // getgroups may leave out the effective group, so it is put in first.
        account.groups.push_back(::getegid());
        // A size of 0 only asks how many groups there are. If that fails, `more` stays empty and
        // the test of `got` below adds nothing.
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> more(static_cast<std::size_t>(count > 0 ? count : 0));
        const int got = ::getgroups(count, more.data());
        account.groups.insert(account.groups.end(), more.begin(),
                              more.begin() + (got > 0 ? got : 0));
        return account;
    }
    struct passwd entry {};
    struct passwd* found = nullptr;
    // The record's strings, pw_name among them, live in this buffer, so it must last until
    // getgrouplist is done. A record too long for it is treated like an unknown account: the
    // groups stay empty, and may goes by the owner's and the others' bits.
    char strings[4096];
    if (::getpwuid_r(account.user, &entry, strings, sizeof strings, &found) != 0 ||
        found == nullptr) {
        return account;
    }
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // When the list is too small, the call returns -1 and puts the needed number in `count`: with
    // 70 groups and room for 64, `count` becomes 70 and the second call fits.
    if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        ::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count);
    }
    // Cuts off unused slots: with 3 groups found, the other 61 would stay 0 and count as
    // membership of root's group.
    groups.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    account.groups = groups;
    return account;
}

// Whether the account may do `what` (the read, write or search bits of the owner:
// S_IRUSR, S_IWUSR, S_IXUSR) to a file of `status`, as the kernel decides it.
bool may(const RunAccount& account, const struct stat& status, mode_t what) {
    if (account.user == root) {
        return what != S_IXUSR || (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    }
    // Only one class of bits decides, and the owner's comes first: the owner of a file of mode
    // 0466 may not write it, though everyone else may.
    if (status.st_uid == account.user) {
        return (status.st_mode & what) != 0;
    }
    // A member of the file's group is judged by the group bits alone, with no fall back to the
    // others' bits: mode 0604 refuses a member the read. The shift turns the owner's bit into the
    // group's, 0200 into 0020; a shift by 6 gives the others', 0002.
    for (gid_t group : account.groups) {
        if (group == status.st_gid) {
            return (status.st_mode & (what >> 3)) != 0;
        }
    }
    return (status.st_mode & (what >> 6)) != 0;
}

// The mask drops the file type and keeps the set-id and sticky bits: 0100600 gives "0600", 041777
// gives "1777".
std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

struct Look {
    Diagnostics& diagnostics;
    // Refers to the caller's object, which must outlive the Look.
    const RunAccount& account;
    std::string directory; // as the path names it, "." for none
};

void warn(Look& look, const std::string& message) {
    std::string text = look.diagnostics.fileName;
    text += ": warning: ";
    text += message;
    text += '\n';
    writeConsoleBytes(*look.diagnostics.out, text);
    ++look.diagnostics.warnings;
}

// "(owner root, mode 0600)"
std::string ownerAndMode(const struct stat& status) {
    return std::string("(owner ") + accountName(status.st_uid).text + ", mode " +
           modeText(status.st_mode) + ")";
}

// What a run of the account cannot do to one of its files, with the mend the run's
// failure line would name. `want` is S_IRUSR for the schedule, S_IWUSR for what it writes.
// Returns whether it warned.
bool lookAtFile(Look& look, const std::string& name, const struct stat& status, mode_t want,
                std::string_view failure) {
    const std::string path = look.directory == "." ? name : look.directory + "/" + name;
    const bool allowed = may(look.account, status, want);
    // Another owner is worth a warning even when the mode lets the run through; `failure` is then
    // left out and only the owner and the chown are named.
    if (status.st_uid != look.account.user) {
        warn(look, path + " " + ownerAndMode(status) +
                       (allowed ? "" : std::string(": ") + std::string(failure)) + "; " + name +
                       " belongs to " + accountName(status.st_uid).text + "; runs here are " +
                       look.account.name + "; as root: chown " + look.account.name + " " + path);
        return true;
    }
    // From here the account owns the file, so the owner's bit alone was missing and the owner can
    // set it without root.
    if (!allowed) {
        const char* bit = want == S_IRUSR ? "u+r" : "u+w";
        warn(look, path + " " + ownerAndMode(status) + ": " + std::string(failure) + "; " + name +
                       " is " + (want == S_IRUSR ? "unreadable" : "read-only") + " for its owner " +
                       look.account.name + ": chmod " + bit + " " + path);
        return true;
    }
    return false;
}

void lookAtDirectory(Look& look, const struct stat& status) {
    // Creating a file in a directory takes both its write and its search permission.
    if (may(look.account, status, S_IWUSR) && may(look.account, status, S_IXUSR)) {
        return;
    }
    const std::string failure = "a run of " + look.account.name +
                                " here cannot create nordfalk.imp or its other files and stops "
                                "with error 75";
    // Reached only when the checker does not run as root: under root the account is the
    // directory's owner by definition.
    if (status.st_uid != look.account.user) {
        const std::string owner = accountName(status.st_uid).text;
        warn(look, "the directory " + look.directory + " " + ownerAndMode(status) + ": " + failure +
                       "; the directory belongs to " + owner + "; runs here are " +
                       look.account.name + "; run it as that account: runuser -u " + owner +
                       " -- nordfalk");
        return;
    }
    warn(look, "the directory " + look.directory + " " + ownerAndMode(status) + ": " + failure +
                   "; the directory " + look.directory + " is read-only for its owner " +
                   look.account.name + ": chmod u+w " + look.directory);
}

bool isPieceFile(std::string_view name) {
    if (!name.starts_with(piecePrefix)) {
        return false;
    }
    for (std::string_view suffix : pieceSuffixes) {
        // The size test demands at least one digit between prefix and suffix: "nf_.s01" is
        // refused, "nf_12.s03" leaves "12" to be checked.
        if (name.ends_with(suffix) && name.size() > piecePrefix.size() + suffix.size()) {
            std::string_view digits =
                name.substr(piecePrefix.size(), name.size() - piecePrefix.size() - suffix.size());
            return digits.find_first_not_of("0123456789") == std::string_view::npos;
        }
    }
    return false;
}

void lookAtPieceFiles(Look& look) {
    DIR* folder = ::opendir(look.directory.c_str());
    if (folder == nullptr) {
        return;
    }
    std::size_t faulty = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (!isPieceFile(name)) {
            continue;
        }
        struct stat status {};
        // Looks the name up in the open directory without following links, so a symbolic link is
        // passed over here, whereas lintRunAccess follows one for the schedule and the import
        // file.
        if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode)) {
            continue;
        }
        // Must stay the opposite of what lookAtFile warns of, so that each named file brings
        // exactly one warning and the count below holds.
        const bool fine = status.st_uid == look.account.user && may(look.account, status, S_IWUSR);
        if (fine) {
            continue;
        }
        if (++faulty <= piecesNamed) {
            lookAtFile(look, std::string(name), status, S_IWUSR,
                       "a run that fires the SEND entry of its line stops with error 75");
        }
    }
    ::closedir(folder);
    if (faulty > piecesNamed) {
        std::string more = std::to_string(faulty - piecesNamed);
        warn(look, more + " more piece files in " + look.directory + " likewise");
        // warn has counted the summary line as one, so the rest is added: with 7 faulty files, 5
        // are named, the summary stands for 2 and counts 1, and 1 more is added, 7 in all.
        look.diagnostics.warnings += faulty - piecesNamed - 1;
    }
}

// Reads block by block to the end, because files under /proc do not tell their size beforehand. An
// unreadable table gives the empty text, in which flockHolder finds no holder.
std::string readLocksTable() {
    std::string table;
    FILE* file = std::fopen("/proc/locks", "re");
    if (file == nullptr) {
        return table;
    }
    char block[8192];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        table.append(block, got);
    }
    std::fclose(file);
    return table;
}

// Gives the empty text when the process has ended meanwhile or `pid` is -1; the warning then
// leaves the name out.
std::string processName(std::int64_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/comm";
    FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        return "";
    }
    char name[64] = {};
    if (std::fgets(name, sizeof name, file) == nullptr) {
        name[0] = '\0';
    }
    std::fclose(file);
    std::string text = name;
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

void lookAtLock(Look& look, const struct stat& directory) {
    const std::int64_t holder = flockHolder(readLocksTable(), ::major(directory.st_dev),
                                            ::minor(directory.st_dev), directory.st_ino);
    if (holder == 0) {
        return;
    }
    const std::string name = processName(holder);
    warn(look, "the directory " + look.directory + " is locked right now by process " +
                   std::to_string(holder) + (name.empty() ? "" : " (" + name + ")") +
                   ": a run started while it holds the lock stops with error 70; when the "
                   "mailbox system's import holds it (flock " +
                   look.directory + " ...), wait for it; else end that process");
}

} // namespace

std::int64_t flockHolder(std::string_view locksTable, unsigned major, unsigned minor,
                         std::uint64_t inode) {
    // A line: "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10994249 0 EOF"; a waiter's line has
    // "->" after the number and holds nothing.
    while (!locksTable.empty()) {
        const std::size_t end = locksTable.find('\n');
        std::string_view line = locksTable.substr(0, end);
        // The line is cut off before it is parsed, so each `continue` below moves on to the next
        // one; a last line without a newline ends the loop.
        locksTable =
            end == std::string_view::npos ? std::string_view() : locksTable.substr(end + 1);
        std::vector<std::string_view> fields;
        for (std::size_t p = 0; p < line.size();) {
            // Skips a whole run of blanks, so the two after "FLOCK" make no empty field and the
            // field numbers hold.
            const std::size_t start = line.find_first_not_of(' ', p);
            if (start == std::string_view::npos) {
                break;
            }
            const std::size_t stop = line.find(' ', start);
            fields.push_back(line.substr(start, stop - start));
            p = stop == std::string_view::npos ? line.size() : stop;
        }
        // A waiter has "->" as its second field and so drops out here along with other kinds of
        // lock. The count guards the use of fields 4 and 5.
        if (fields.size() < 6 || fields[1] != "FLOCK") {
            continue;
        }
        std::string_view device = fields[5];
        unsigned lineMajor = 0;
        unsigned lineMinor = 0;
        std::uint64_t lineInode = 0;
        const char* p = device.data();
        const char* last = device.data() + device.size();
        // Device numbers are hexadecimal and the inode decimal: "fe:00:10994249" is major 254,
        // minor 0, inode 10994249. The end is tested before the ":" is read, as a field may stop
        // short.
        auto step = std::from_chars(p, last, lineMajor, 16);
        if (step.ec != std::errc() || step.ptr == last || *step.ptr != ':') {
            continue;
        }
        step = std::from_chars(step.ptr + 1, last, lineMinor, 16);
        if (step.ec != std::errc() || step.ptr == last || *step.ptr != ':') {
            continue;
        }
        step = std::from_chars(step.ptr + 1, last, lineInode, 10);
        if (step.ec != std::errc() || lineMajor != major || lineMinor != minor ||
            lineInode != inode) {
            continue;
        }
        std::int64_t pid = 0;
        std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), pid);
        // A holder whose number is unreadable or not positive becomes -1, since 0 would say that
        // nobody holds the lock.
        return pid > 0 ? pid : -1;
    }
    return 0;
}

void lintRunAccess(const std::string& schedulePath, Diagnostics& diagnostics) {
    const std::size_t slash = schedulePath.rfind('/');
    const std::string base =
        slash == std::string::npos ? schedulePath : schedulePath.substr(slash + 1);
    if (base != scheduleFileName) {
        return;
    }
    // A schedule directly under the root needs its own case, as the text before its slash is
    // empty; "box/a/nordfalk.cfg" gives "box/a".
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : schedulePath.substr(0, slash);
    struct stat folder {};
    if (::stat(directory.c_str(), &folder) != 0) {
        return;
    }
    const RunAccount account = runAccount(folder);
    Look look{diagnostics, account, directory};
    lookAtDirectory(look, folder);
    struct stat status {};
    if (::stat(schedulePath.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        lookAtFile(look, std::string(scheduleFileName), status, S_IRUSR,
                   "a run of " + account.name + " cannot read it and stops with error 75");
    }
    const std::string import = directory + "/" + std::string(importFileName);
    // A missing import file is no fault, as a run creates it and lookAtDirectory has checked for
    // that. `status` is reused, but read only after a stat that succeeded.
    if (::stat(import.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        lookAtFile(look, std::string(importFileName), status, S_IWUSR,
                   "a run of " + account.name + " cannot write it and stops with error 75");
    }
    lookAtPieceFiles(look);
    lookAtLock(look, folder);
}

} // namespace nordfalk
