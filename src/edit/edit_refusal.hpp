#pragma once

#include "edit/exit_status.hpp"

#include <string>

namespace nordfalk {

/// Why nordfalk-edit stops without saving, in one line for standard error. Raised where
/// the refusal is found and reported once, by main; whatever was open is closed by its
/// owner on the way out.
struct EditRefusal {
    std::string message;
};

/// Stops the edit (throws EditRefusal) with `message`.
[[noreturn]] void refuseEdit(std::string message);

/// The same, with the system's words for `systemError` after the message: "...: Permission
/// denied".
[[noreturn]] void refuseEdit(const std::string& message, int systemError);

} // namespace nordfalk
