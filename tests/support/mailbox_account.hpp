#pragma once

#include <string>
#include <sys/types.h>

namespace nordfalk::testing {

/// An unprivileged account for a mailbox directory: "mailbox" where the machine has one
/// (CI makes it), else "nobody".
struct MailboxAccount {
    std::string name;
    uid_t user = 0;
    gid_t group = 0;
};

/// The account, or an empty name when neither exists.
MailboxAccount mailboxAccount();

} // namespace nordfalk::testing
