#pragma once

#include "edit/edit_target.hpp"

#include <string_view>

namespace nordfalk {

/// How the save file in the mailbox directory begins; a random suffix follows. It matches
/// none of the names a run reads, writes or tidies away.
inline constexpr std::string_view saveFilePrefix = ".nordfalk-edit-";

/// Puts `bytes` in place of the target's schedule in one rename: written to a new file in
/// the directory (created exclusively, never through a link), synced, given the owner,
/// group and mode the target says whatever the umask, renamed over the schedule, and the
/// directory synced. A run at any moment reads the old schedule or the new one, whole.
/// Refused with nothing changed when a step fails. Takes no lock; the caller holds the
/// editors' lock.
void saveSchedule(const EditTarget& target, std::string_view bytes);

/// Removes save files a killed save left in the target's directory. Only for the holder of
/// the editors' lock: every save is made under it, so no save file then belongs to a live
/// one.
void removeLeftOverSaves(const EditTarget& target);

} // namespace nordfalk
