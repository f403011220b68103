#pragma once

#include <string>

namespace nordfalk {

/// The exit status of an edit or install that saved nothing: refused, failed or stopped.
inline constexpr int statusNotSaved = 1;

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
