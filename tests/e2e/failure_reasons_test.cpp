// The failure line says why: the system's reason, who owns the refused file and who the
// run is, and a hint, for real causes made on the built program: a file of another owner, a
// directory of another owner, a read-only mount, a full small file system, no free handle,
// a lock held by another program. The console report stays as it was.
#include "support/run_binary.hpp"
#include "support/sanitizer.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nordfalk::testing {
namespace {

const std::string schedule = "BAKE#XX:XX#eins\r\n";

// The end of the line of a run at 14:00 that handled nothing from schedule line `line` on.
std::string lostAt1400(std::uint64_t line) {
    return lostPart(minuteOf(at1400), line);
}

// The first part of a line: message, code, place and step, as without a reason.
std::string lineStart(const std::string& message, int code, const std::string& step) {
    return "nordfalk: " + message + " (error " + std::to_string(code) +
           ") before the first schedule line: " + step + ": ";
}

struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
};

Account nobodyAccount() {
    const passwd* entry = ::getpwnam("nobody");
    EXPECT_NE(entry, nullptr);
    return entry == nullptr ? Account{} : Account{entry->pw_name, entry->pw_uid, entry->pw_gid};
}

std::string rootName() {
    const passwd* entry = ::getpwuid(0);
    return entry == nullptr ? "0" : entry->pw_name;
}

// The built program started as `account`, in `directory`, with the C locale's messages.
RunResult runAs(const Account& account, const std::string& directory) {
    RunOptions options;
    options.time = at1400;
    options.limits = "export LC_ALL=C";
    options.arguments = "--reuid=" + std::to_string(account.uid) +
                        " --regid=" + std::to_string(account.gid) + " --clear-groups '" +
                        NORDFALK_BINARY + "'";
    return runProgram("setpriv", directory, options);
}

RunResult runHere(const std::string& directory, const std::string& limits = "") {
    RunOptions options;
    options.time = at1400;
    options.limits = "export LC_ALL=C; " + limits;
    return runProgram(NORDFALK_BINARY, directory, options);
}

TEST(FailureReasons, AFileOrDirectoryOfAnotherAccount) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make files of another account, as CI has";
    }
    const Account nobody = nobodyAccount();
    const std::string refused =
        lineStart("Pfad-/Datei-Zugriffsfehler", 75, "creating nordfalk.imp") +
        std::strerror(EACCES);
    const std::string report = reportBytes("Pfad-/Datei-Zugriffsfehler", "0000:0401");
    {
        // The import file left by a run as root, in the account's own directory.
        ScratchDirectory scratch;
        writeBytes(scratch.file("nordfalk.cfg"), schedule);
        writeBytes(scratch.file("nordfalk.imp"), "beacon left by root\r\n");
        ASSERT_EQ(::chown(scratch.path.c_str(), nobody.uid, nobody.gid), 0);
        ASSERT_EQ(::chmod(scratch.path.c_str(), 0755), 0);
        RunResult result = runAs(nobody, scratch.path);
        EXPECT_EQ(result.status, 75);
        EXPECT_EQ(result.console, bannerBytes() + report);
        EXPECT_EQ(result.errors, refused + "; nordfalk.imp belongs to " + rootName() +
                                     "; this run is " + nobody.name + "; as root: chown " +
                                     nobody.name + " nordfalk.imp" + lostAt1400(0) + "\n");
    }
    {
        // A directory of root's, where the account cannot create the file.
        ScratchDirectory scratch;
        writeBytes(scratch.file("nordfalk.cfg"), schedule);
        ASSERT_EQ(::chmod(scratch.path.c_str(), 0755), 0);
        RunResult result = runAs(nobody, scratch.path);
        EXPECT_EQ(result.status, 75);
        EXPECT_EQ(result.console, bannerBytes() + report);
        EXPECT_EQ(result.errors, refused + "; the directory " + scratch.path + " belongs to " +
                                     rootName() + "; this run is " + nobody.name +
                                     "; run it as that account: runuser -u " + rootName() +
                                     " -- nordfalk" + lostAt1400(0) + "\n");
    }
    {
        // The account's own file, which it has made read-only.
        ScratchDirectory scratch;
        writeBytes(scratch.file("nordfalk.cfg"), schedule);
        writeBytes(scratch.file("nordfalk.imp"), "");
        ASSERT_EQ(::chown(scratch.file("nordfalk.imp").c_str(), nobody.uid, nobody.gid), 0);
        ASSERT_EQ(::chmod(scratch.file("nordfalk.imp").c_str(), 0444), 0);
        ASSERT_EQ(::chown(scratch.path.c_str(), nobody.uid, nobody.gid), 0);
        ASSERT_EQ(::chmod(scratch.path.c_str(), 0755), 0);
        RunResult result = runAs(nobody, scratch.path);
        EXPECT_EQ(result.status, 75);
        EXPECT_EQ(result.errors, refused + "; nordfalk.imp is read-only for its owner " +
                                     nobody.name + ": chmod u+w nordfalk.imp" + lostAt1400(0) +
                                     "\n");
    }
}

// The advice looks at the name itself: a link is named with its target and nothing is
// advised that would act on what it points to (a chown there would hand /etc/passwd to the
// account); each missing permission of the owner gets its own mend.
TEST(FailureReasons, AdviceIsSafeToFollowAsTyped) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make files of another account, as CI has";
    }
    const Account nobody = nobodyAccount();
    const std::string denied = std::strerror(EACCES);
    auto ownDirectory = [&](ScratchDirectory& scratch, mode_t mode) {
        EXPECT_EQ(::chown(scratch.path.c_str(), nobody.uid, nobody.gid), 0);
        EXPECT_EQ(::chmod(scratch.path.c_str(), mode), 0);
    };
    auto ownFile = [&](const std::string& path, mode_t mode) {
        EXPECT_EQ(::lchown(path.c_str(), nobody.uid, nobody.gid), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    };
    {
        ScratchDirectory scratch;
        writeBytes(scratch.file("nordfalk.cfg"), schedule);
        ownFile(scratch.file("nordfalk.cfg"), 0644);
        const std::string passwd = readBytes("/etc/passwd");
        ASSERT_EQ(::symlink("/etc/passwd", scratch.file("nordfalk.imp").c_str()), 0);
        ASSERT_EQ(::lchown(scratch.file("nordfalk.imp").c_str(), nobody.uid, nobody.gid), 0);
        ownDirectory(scratch, 0755);
        RunResult result = runAs(nobody, scratch.path);
        EXPECT_EQ(result.status, 75);
        EXPECT_EQ(result.errors,
                  lineStart("Pfad-/Datei-Zugriffsfehler", 75, "creating nordfalk.imp") + denied +
                      "; nordfalk.imp is a symbolic link to /etc/passwd, owned by " + nobody.name +
                      "; nothing is advised that would act on what it points to: if the link "
                      "does not belong there, remove the link itself: rm nordfalk.imp" +
                      lostAt1400(0) + "\n");
        EXPECT_EQ(readBytes("/etc/passwd"), passwd);
    }
    {
        ScratchDirectory scratch;
        writeBytes(scratch.file("nordfalk.cfg"), schedule);
        ownFile(scratch.file("nordfalk.cfg"), 0000);
        ownDirectory(scratch, 0755);
        RunResult result = runAs(nobody, scratch.path);
        EXPECT_EQ(result.status, 75);
        EXPECT_EQ(result.errors,
                  lineStart("Pfad-/Datei-Zugriffsfehler", 75, "opening nordfalk.cfg") + denied +
                      "; nordfalk.cfg is not readable for its owner " + nobody.name +
                      ": chmod u+r nordfalk.cfg" + lostAt1400(0) + "\n");
        EXPECT_FALSE(exists(scratch.file("nordfalk.imp")));
    }
    {
        // The account's own directory, which it may not write in.
        ScratchDirectory scratch;
        writeBytes(scratch.file("nordfalk.cfg"), schedule);
        ownFile(scratch.file("nordfalk.cfg"), 0644);
        ownDirectory(scratch, 0555);
        RunResult result = runAs(nobody, scratch.path);
        EXPECT_EQ(result.status, 75);
        EXPECT_EQ(result.errors,
                  lineStart("Pfad-/Datei-Zugriffsfehler", 75, "creating nordfalk.imp") + denied +
                      "; the directory " + scratch.path + " is read-only for its owner " +
                      nobody.name + ": chmod u+w " + scratch.path + lostAt1400(0) + "\n");
        EXPECT_EQ(::chmod(scratch.path.c_str(), 0755), 0);
    }
}

// A mount made for one test, unmounted afterwards; `made` is false where the system does
// not let this test mount (no root, a container without the right).
struct ScratchMount {
    std::string path;
    bool made = false;
    ScratchMount(const std::string& target, const char* type, const char* source,
                 unsigned long flags, const char* data)
        : path(target) {
        made = ::mount(source, target.c_str(), type, flags, data) == 0;
    }
    ~ScratchMount() {
        if (made) {
            ::umount2(path.c_str(), MNT_DETACH);
        }
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
};

TEST(FailureReasons, AReadOnlyMountAndAFullFileSystem) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to mount, as CI has";
    }
    ScratchDirectory scratch;
    const std::string mailbox = scratch.file("mailbox");
    ASSERT_EQ(::mkdir(mailbox.c_str(), 0755), 0);
    writeBytes(mailbox + "/nordfalk.cfg", schedule);
    {
        // The directory seen through a read-only bind mount of itself.
        ScratchMount bind(mailbox, nullptr, mailbox.c_str(), MS_BIND, nullptr);
        if (!bind.made) {
            GTEST_SKIP() << "mount: " << std::strerror(errno);
        }
        ASSERT_EQ(
            ::mount(nullptr, mailbox.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
            0)
            << std::strerror(errno);
        RunResult result = runHere(mailbox);
        EXPECT_EQ(result.status, 75);
        EXPECT_EQ(result.console,
                  bannerBytes() + reportBytes("Pfad-/Datei-Zugriffsfehler", "0000:0401"));
        EXPECT_EQ(result.errors,
                  lineStart("Pfad-/Datei-Zugriffsfehler", 75, "creating nordfalk.imp") +
                      std::strerror(EROFS) + lostAt1400(0) + "\n");
    }
    {
        // A file system of 64 KiB, filled up before the run: the import file is created,
        // and its lines find no room.
        ScratchMount small(mailbox, "tmpfs", "tmpfs", 0, "size=64k,mode=0755");
        ASSERT_TRUE(small.made) << std::strerror(errno);
        writeBytes(mailbox + "/nordfalk.cfg", schedule);
        const std::string filler = mailbox + "/filler";
        EXPECT_NE(std::system(("dd if=/dev/zero of='" + filler + "' bs=4k 2>/dev/null").c_str()),
                  -1);
        RunResult result = runHere(mailbox);
        EXPECT_EQ(result.status, 61);
        EXPECT_EQ(result.console, bannerBytes() + "Decoded line: eins\r\n" +
                                      reportBytes("Diskette/Festplatte voll", "0001:0402"));
        EXPECT_EQ(result.errors, "nordfalk: Diskette/Festplatte voll (error 61) at schedule line "
                                 "1: writing or closing nordfalk.imp: " +
                                     std::string(std::strerror(ENOSPC)) + lostAt1400(1) + "\n");
    }
}

TEST(FailureReasons, NoFreeHandleALockAndAMissingSchedule) {
    ScratchDirectory scratch;
    {
        RunResult result = runHere(scratch.path);
        EXPECT_EQ(result.status, 53);
        EXPECT_EQ(result.errors, lineStart("Datei nicht gefunden", 53, "opening nordfalk.cfg") +
                                     std::strerror(ENOENT) + lostAt1400(0) + "\n");
    }
    writeBytes(scratch.file("nordfalk.cfg"), schedule);
    if (!underAddressSanitizer) {
        RunResult result = runHere(scratch.path, "ulimit -n 5");
        EXPECT_EQ(result.status, 67);
        EXPECT_EQ(result.console, bannerBytes() + reportBytes("Zu viele Dateien", "0000:0401"));
        EXPECT_EQ(result.errors, lineStart("Zu viele Dateien", 67, "creating nordfalk.imp") +
                                     std::strerror(EMFILE) +
                                     "; more open files must be allowed (ulimit -n, or "
                                     "LimitNOFILE= of the service)" +
                                     lostAt1400(0) + "\n");
    }
    {
        // The mailbox system reads the import file under the directory's lock.
        writeBytes(scratch.file("nordfalk.imp"), "beacon still being read\r\n");
        RunResult result = runHere(scratch.path, "exec 9<. && flock 9");
        EXPECT_EQ(result.status, 70);
        EXPECT_EQ(result.errors, lineStart("Zugriff nicht gestattet", 70, "locking the directory") +
                                     "another program holds a lock on it" + lostAt1400(0) + "\n");
        EXPECT_EQ(readBytes(scratch.file("nordfalk.imp")), "beacon still being read\r\n");
    }
}

} // namespace
} // namespace nordfalk::testing
