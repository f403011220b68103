// The version and the author's address, fixed when the program is built.
#pragma once

#include <string_view>

namespace nordfalk {

/// The version shown in the banner and in the signature of every message.
inline constexpr std::string_view programVersion = "1.0i";

/// The author's mailbox address, fixed when the program is built.
extern const std::string_view authorAddress;

} // namespace nordfalk
