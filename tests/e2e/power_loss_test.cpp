// A power loss at any moment during or after a run, made real: the mailbox directory
// lies on an ext4 file system in an image on a loop device, and the image is copied
// without a sync at a moment when the loop device has no write in flight, which is what
// the disk would hold if the power went then. The copy is mounted (the journal replayed,
// as at the next boot) and its files held to the promise. The kernel's write-back timing
// is varied: the mount's commit interval and, where the machine lets the test change
// them, vm.dirty_expire_centisecs and vm.dirty_writeback_centisecs, restored afterwards.
#include "support/durability_checks.hpp"
#include "support/run_binary.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace nordfalk::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The standard output of a shell command, without its last line end; empty on failure.
std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char block[512];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) {
        output.append(block, n);
    }
    if (::pclose(pipe) != 0) {
        return "";
    }
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

bool succeeds(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// An image attached to a loop device and mounted; detached and removed at the end.
struct MountedImage {
    std::string device; // /dev/loopN, empty when attaching failed
    std::string mount;  // where it is mounted, empty when mounting failed

    MountedImage(const std::string& image, const std::string& at, const std::string& options) {
        device = commandOutput("losetup -f --show '" + image + "' 2>/dev/null");
        if (device.empty()) {
            return;
        }
        ::mkdir(at.c_str(), 0755);
        if (succeeds("mount -t ext4 -o '" + options + "' '" + device + "' '" + at + "'")) {
            mount = at;
        }
    }
    ~MountedImage() {
        if (!mount.empty()) {
            (void)succeeds("umount '" + mount + "'");
        }
        if (!device.empty()) {
            (void)succeeds("losetup -d '" + device + "'");
        }
    }
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;

    // /sys/block/loopN/<file>
    std::string blockFile(const std::string& file) const {
        return "/sys/block/" + device.substr(device.rfind('/') + 1) + "/" + file;
    }
};

// A setting of /proc/sys, restored when the test is done with it.
struct KernelSetting {
    std::string path;
    std::string before;
    bool changed = false;

    KernelSetting(const std::string& name, const std::string& value) : path("/proc/sys/" + name) {
        std::ifstream in(path);
        std::getline(in, before);
        std::ofstream out(path);
        out << value << "\n";
        out.flush();
        changed = !before.empty() && out.good();
    }
    ~KernelSetting() {
        if (changed) {
            std::ofstream out(path);
            out << before << "\n";
        }
    }
    KernelSetting(const KernelSetting&) = delete;
    KernelSetting& operator=(const KernelSetting&) = delete;
};

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// The writes the device has seen: the fifth field of its statistics.
std::string writesSeen(const MountedImage& disk) {
    std::istringstream fields(fileText(disk.blockFile("stat")));
    std::string field;
    for (int i = 0; i < 5; ++i) {
        fields >> field;
    }
    return field;
}

// Copies the image as the disk holds it at one moment: taken again until no write was in
// flight before the copy and none was made while it was taken.
bool copyAtRest(const MountedImage& disk, const std::string& image, const std::string& copy) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
        const std::string before = writesSeen(disk);
        std::istringstream inflight(fileText(disk.blockFile("inflight")));
        long reads = -1;
        long writes = -1;
        inflight >> reads >> writes;
        if (reads != 0 || writes != 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        if (!succeeds("cp --sparse=always '" + image + "' '" + copy + "'")) {
            return false;
        }
        std::istringstream after(fileText(disk.blockFile("inflight")));
        after >> reads >> writes;
        if (writesSeen(disk) == before && reads == 0 && writes == 0) {
            return true;
        }
    }
    return false;
}

RunOptions optionsAt(const std::string& minute) {
    RunOptions options;
    options.time = "1999-01-07 " + minute + ":00.10";
    return options;
}

// What a reason to skip is, or empty when the test can run.
std::string whyItCannotRun() {
    if (::geteuid() != 0) {
        return "needs root to attach and mount a loop device, as CI has";
    }
    if (::access("/dev/loop-control", W_OK) != 0) {
        return "no loop device here (/dev/loop-control)";
    }
    for (const char* tool : {"losetup", "mkfs.ext4", "mount", "umount"}) {
        if (!succeeds(std::string("command -v ") + tool)) {
            return std::string("needs ") + tool;
        }
    }
    return "";
}

TEST(PowerLoss, AtAnyMomentDuringOrAfterARunTheDiskHoldsNothingOutsideThePromise) {
    if (const std::string why = whyItCannotRun(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    ScratchDirectory scratch;
    const std::string image = scratch.file("disk.img");
    const std::string copy = scratch.file("copy.img");
    ASSERT_TRUE(succeeds("truncate -s 64M '" + image +
                         "' && mkfs.ext4 -q -F -E "
                         "lazy_itable_init=0,lazy_journal_init=0 '" +
                         image + "'"));
    const EntrySchedule schedule = entrySchedule(600, true);

    struct Timing {
        const char* commit;    // the mount's journal commit interval, seconds
        const char* expire;    // vm.dirty_expire_centisecs
        const char* writeback; // vm.dirty_writeback_centisecs
    };
    const Timing timings[] = {{"5", "3000", "500"}, {"1", "1", "1"}, {"30", "100", "10"}};
    std::mt19937 random(20261227);
    int checked = 0;
    int cutShort = 0;
    bool settingsChanged = false;
    for (const Timing& timing : timings) {
        MountedImage disk(image, scratch.file("mnt"), std::string("commit=") + timing.commit);
        if (disk.device.empty()) {
            GTEST_SKIP() << "the loop device cannot be attached here";
        }
        ASSERT_FALSE(disk.mount.empty()) << "cannot mount " << disk.device;
        KernelSetting expire("vm/dirty_expire_centisecs", timing.expire);
        KernelSetting writeback("vm/dirty_writeback_centisecs", timing.writeback);
        settingsChanged = settingsChanged || expire.changed;
        const std::string mailbox = disk.mount + "/mailbox";
        ::mkdir(mailbox.c_str(), 0755);
        writeBytes(mailbox + "/nordfalk.cfg", schedule.bytes);
        ASSERT_TRUE(succeeds("sync -f '" + mailbox + "'"));

        const int console = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ScratchDirectory capture;
        // A whole run sets the span in which the power goes.
        const auto begun = Clock::now();
        ProgramEnd first = waitForProgram(
            startProgram(NORDFALK_BINARY, mailbox, optionsAt("14:00"), console, capture), 60);
        ASSERT_TRUE(first.exited && first.status == 0) << first.errors;
        const auto span =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begun);
        std::uniform_int_distribution<std::chrono::microseconds::rep> moment(0, span.count());
        for (int i = 0; i < 16; ++i) {
            const std::string minute = i % 2 == 0 ? "14:01" : "14:00";
            StartedProgram started =
                startProgram(NORDFALK_BINARY, mailbox, optionsAt(minute), console, capture);
            const bool after = i % 4 == 3;
            if (after) {
                // The run is over: what it wrote must be on the disk as it wrote it.
                ProgramEnd end = waitForProgram(started, 60);
                ASSERT_TRUE(end.exited && end.status == 0) << end.errors;
                std::this_thread::sleep_for(std::chrono::microseconds(moment(random) / 10));
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
                ::kill(started.pid, SIGSTOP);
            }
            ASSERT_TRUE(copyAtRest(disk, image, copy)) << "the loop device never came to rest";
            if (!after) {
                ::kill(started.pid, SIGKILL);
                ProgramEnd end = waitForProgram(started, 60);
                cutShort += end.exited ? 0 : 1;
            }
            MountedImage lost(copy, scratch.file("lost"), "rw");
            ASSERT_FALSE(lost.mount.empty()) << "the copy does not mount";
            std::size_t entries = 0;
            EXPECT_EQ(promiseBroken(lost.mount + "/mailbox", schedule, &entries), "")
                << "commit=" << timing.commit << ", moment " << i << " of a run at " << minute;
            if (after) {
                EXPECT_EQ(bytesIfThere(lost.mount + "/mailbox/nordfalk.imp"),
                          wholeImport(schedule.byMinute.at(minute)))
                    << "commit=" << timing.commit << ": a run that ended is not on the disk";
            }
            ++checked;
        }
        ::close(console);
    }
    EXPECT_EQ(checked, 48);
    EXPECT_GT(cutShort, 12) << "the power went after most runs were over";
    if (!settingsChanged) {
        std::printf("[ note ] vm.dirty_* could not be changed here; only commit= varied\n");
    }
}

} // namespace
} // namespace nordfalk::testing
