// The checker's look at a mailbox directory as a run will meet it: real files of another
// account, a real lock held by flock, a directory the account cannot write.
#include "check/run_access.hpp"
#include "support/mailbox_account.hpp"
#include "support/run_binary.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace nordfalk::testing {
namespace {

// Each test starts from a directory that should give no warning, spoils one aspect of it, and
// compares the checker's console text and exit status. The fixture therefore has to be clean by
// itself, or the exact comparisons and warning counts below would shift.
class RunAccess : public ::testing::Test {
  protected:
    // GTEST_SKIP returns from here and keeps the test body from running, so no test sees an empty
    // account or directory.
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root to make files of another account, as CI has";
        }
        account = mailboxAccount();
        if (account.name.empty()) {
            GTEST_SKIP() << "no unprivileged account (mailbox or nobody) on this machine";
        }
        directory = scratch.file("mbox");
        ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
        // Whatever this process creates belongs to root at first, so the directory and the
        // schedule are each handed over explicitly.
        ASSERT_EQ(::chown(directory.c_str(), account.user, account.group), 0);
        writeBytes(directory + "/nordfalk.cfg", "BAKE#XX:XX#Hallo\r\n");
        ASSERT_EQ(::chown((directory + "/nordfalk.cfg").c_str(), account.user, account.group), 0);
    }

    // The time and the locale are fixed so that the console text can be compared word for word on
    // different machines.
    RunResult check(const std::string& arguments) {
        RunOptions options;
        options.time = at1400;
        options.arguments = arguments;
        options.limits = "export LC_ALL=C";
        return runProgram(NORDFALK_CHECK_BINARY, directory, options);
    }

    ScratchDirectory scratch;
    MailboxAccount account;
    std::string directory;
};

TEST_F(RunAccess, AGoodDirectoryGivesNoWarning) {
    RunResult result = check("--strict");
    EXPECT_EQ(result.console, "no problems found\n");
    EXPECT_EQ(result.status, 0);
}

TEST_F(RunAccess, AScheduleOfRootWithMode0600IsOneTheRunCannotRead) {
    const std::string schedule = directory + "/nordfalk.cfg";
    // Owner and mode matter together: 0600 gives nothing to group or others, so once root owns the
    // file the account has no read permission left.
    ASSERT_EQ(::chown(schedule.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(schedule.c_str(), 0600), 0);
    RunResult result = check("--strict");
    EXPECT_EQ(result.console,
              "nordfalk.cfg: warning: nordfalk.cfg (owner root, mode 0600): a run of " +
                  account.name +
                  " cannot read it and stops with error 75; nordfalk.cfg belongs to root; runs "
                  "here are " +
                  account.name + "; as root: chown " + account.name + " nordfalk.cfg\n1 warning\n");
    EXPECT_EQ(result.status, 1); // --strict counts it
    // Without --strict a warning alone passes.
    EXPECT_EQ(check("").status, 0);
}

TEST_F(RunAccess, FilesTheRunWritesAndAnotherAccountOwnsAreNamed) {
    // These files get no chown and so stay with root. The schedule still belongs to the account
    // and adds no warning, which leaves two.
    writeBytes(directory + "/nordfalk.imp", "");
    writeBytes(directory + "/nf_12.s01", "");
    writeBytes(directory + "/nf_x.s01", ""); // no piece file of any line
    RunResult result = check("");
    const std::string mend = "; runs here are " + account.name + "; as root: chown " + account.name;
    EXPECT_NE(
        result.console.find("nordfalk.imp (owner root, mode 0644): a run of " + account.name +
                            " cannot write it and stops with error 75; nordfalk.imp belongs to "
                            "root" +
                            mend + " nordfalk.imp\n"),
        std::string::npos)
        << result.console;
    EXPECT_NE(result.console.find("nf_12.s01 (owner root, mode 0644): a run that fires the SEND "
                                  "entry of its line stops with error 75; nf_12.s01 belongs to "
                                  "root" +
                                  mend + " nf_12.s01\n"),
              std::string::npos)
        << result.console;
    EXPECT_EQ(result.console.find("nf_x"), std::string::npos);
    // The leading newline ties the count to the start of a line, so a text such as "12 warnings"
    // would not match.
    EXPECT_NE(result.console.find("\n2 warnings\n"), std::string::npos);
}

TEST_F(RunAccess, ADirectoryTheAccountCannotWriteIsNamedWithItsMend) {
    // Mode 0555 takes the write bit from the owner as well. The account still owns the directory,
    // so the expected mend is a plain chmod without root.
    ASSERT_EQ(::chmod(directory.c_str(), 0555), 0);
    RunResult result = check("--strict");
    EXPECT_EQ(result.console,
              "nordfalk.cfg: warning: the directory . (owner " + account.name +
                  ", mode 0555): a run of " + account.name +
                  " here cannot create nordfalk.imp or its other files and stops with error 75; "
                  "the directory . is read-only for its owner " +
                  account.name + ": chmod u+w .\n1 warning\n");
    EXPECT_EQ(result.status, 1);
}

TEST_F(RunAccess, ALockHeldOnTheDirectoryIsSeenWithoutTakingIt) {
    const pid_t holder = ::fork();
    // The child leads its own process group, so the kill of -holder reaches both flock and the
    // sleep it starts. Sleep inherits the locked descriptor, and ending flock alone could leave
    // the lock held.
    if (holder == 0) {
        ::setpgid(0, 0); // flock and its sleep, ended together
        ::execlp("flock", "flock", directory.c_str(), "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(holder, 0);
    // Until flock holds it: a lock that another flock cannot take.
    bool held = false;
    // Polls up to 200 times with 10 ms pauses, about two seconds plus the time of the probes. With
    // -n a probe fails at once if the lock is taken; if it succeeds, it lets go when true exits.
    // The holder waits without -n, so a probe that gets in first merely delays it.
    for (int i = 0; i < 200 && !held; ++i) {
        held = std::system(("flock -n " + directory + " true").c_str()) != 0;
        if (!held) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(held);
    // The checker must finish while the lock is held, so the holder is ended and reaped
    // afterwards, before the expectations. Exec keeps the process id, so the number in the message
    // is that of the forked child.
    RunResult result = check("--strict");
    ::kill(-holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(result.console, "nordfalk.cfg: warning: the directory . is locked right now by "
                              "process " +
                                  std::to_string(holder) +
                                  " (flock): a run started while it holds the lock stops with "
                                  "error 70; when the mailbox system's import holds it (flock . "
                                  "...), wait for it; else end that process\n1 warning\n");
    EXPECT_EQ(result.status, 1);
}

// Device numbers in the table are hexadecimal and the inode is decimal: 0xfe, 0, 77 is written
// fe:00:77. The rows before the last each miss that key in one way: a POSIX lock, minor 01, inode
// 770 that merely begins with 77, and a "->" row that is still waiting.
TEST(LocksTable, OnlyAHeldFlockOnThatDeviceAndInodeCounts) {
    const std::string table = "1: POSIX  ADVISORY  WRITE 11 fe:00:77 0 EOF\n"
                              "2: FLOCK  ADVISORY  WRITE 22 fe:01:77 0 EOF\n"
                              "3: FLOCK  ADVISORY  WRITE 33 fe:00:770 0 EOF\n"
                              "3: -> FLOCK  ADVISORY  WRITE 44 fe:00:77 0 EOF\n"
                              "4: FLOCK  ADVISORY  READ  55 fe:00:77 0 EOF\n";
    // Process 55 holds a READ lock, so a shared flock counts as well as an exclusive one.
    EXPECT_EQ(flockHolder(table, 0xfe, 0, 77), 55);
    EXPECT_EQ(flockHolder(table, 0xfe, 1, 77), 22);
    // Zero means no holder, both for an inode that is not listed and for an empty table.
    EXPECT_EQ(flockHolder(table, 0xfe, 0, 78), 0);
    EXPECT_EQ(flockHolder("", 0xfe, 0, 77), 0);
}

} // namespace
} // namespace nordfalk::testing
