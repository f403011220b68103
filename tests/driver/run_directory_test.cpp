/*
 * Checks when judgeRunDirectory refuses a run and the exact line it then gives. Each case fills a
 * RunDirectory from literals, and the refusal comes back as text, where an empty string means the
 * run may go ahead.
 */
#include "driver/run_directory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace nordfalk {
namespace {

std::string verdict(uid_t user, uid_t owner, mode_t mode) {
    RunDirectory directory;
    directory.path = "/var/lib/mailbox";
    directory.owner = owner;
    directory.ownerName = owner == 0 ? "root" : "mailbox";
    // The file type bit is set beside the permissions, as stat reports a directory's mode.
    directory.mode = S_IFDIR | mode;
    RunRefusal refusal = judgeRunDirectory(user, directory);
    return std::string(refusal.bytes, refusal.size);
}

TEST(RunDirectory, OnlyRootIsKeptOutOfADirectoryOthersOwnOrCanWrite) {
    constexpr uid_t root = 0;
    constexpr uid_t mailbox = 110;
    // Any other account runs wherever it was started: the system's rights bind it.
    for (mode_t mode : {0755u, 0775u, 0777u, 01777u}) {
        EXPECT_EQ(verdict(mailbox, mailbox, mode), "");
        EXPECT_EQ(verdict(mailbox, root, mode), "");
    }
    EXPECT_EQ(verdict(root, root, 0755), "");
    EXPECT_EQ(verdict(root, root, 0700), "");
    // Ownership alone is enough to refuse: 0700 lets neither group nor others write.
    EXPECT_EQ(verdict(root, mailbox, 0700),
              "nordfalk: not run as root in /var/lib/mailbox, which belongs to mailbox; run it "
              "as that account: runuser -u mailbox -- nordfalk\n");
    // One foreign write bit each: 0775 sets only the group's, 0757 only that of others, so each
    // wording is tied to its own bit.
    EXPECT_NE(verdict(root, root, 0775).find("where its group can write"), std::string::npos);
    EXPECT_NE(verdict(root, root, 0757).find("where every account can write"), std::string::npos);
    // An owner without a name in the account list is named by number.
    RunDirectory nameless;
    nameless.path = "/srv/bbs";
    // ownerName stays unset, so the number must stand in both places, after "belongs to" and after
    // "runuser -u".
    nameless.owner = 4242;
    nameless.mode = S_IFDIR | 0755;
    RunRefusal refusal = judgeRunDirectory(root, nameless);
    EXPECT_EQ(std::string(refusal.bytes, refusal.size),
              "nordfalk: not run as root in /srv/bbs, which belongs to 4242; run it as that "
              "account: runuser -u 4242 -- nordfalk\n");
}

} // namespace
} // namespace nordfalk
