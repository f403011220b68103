/*
 * Tries two account names in order in the system's user database.
 */
#include "support/mailbox_account.hpp"

#include <pwd.h>

namespace nordfalk::testing {

MailboxAccount mailboxAccount() {
    MailboxAccount account;
    for (const char* name : {"mailbox", "nobody"}) {
        if (const passwd* entry = ::getpwnam(name)) {
            account.name = name;
            account.user = entry->pw_uid;
            account.group = entry->pw_gid;
            return account;
        }
    }
    // user and group are still 0 here, which is root, so callers must check the name first.
    return account;
}

} // namespace nordfalk::testing
