#pragma once

// Whether this build runs under AddressSanitizer. g++ says so with __SANITIZE_ADDRESS__,
// clang through __has_feature, which g++ 12 does not know: it may only be used inside a
// group that g++ never evaluates.
#if defined(__SANITIZE_ADDRESS__)
#define NORDFALK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORDFALK_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef NORDFALK_ADDRESS_SANITIZER
#define NORDFALK_ADDRESS_SANITIZER 0
#endif

namespace nordfalk::testing {

/// True in a build under AddressSanitizer, whose runtime needs address space and file
/// handles of its own.
inline constexpr bool underAddressSanitizer = NORDFALK_ADDRESS_SANITIZER != 0;

} // namespace nordfalk::testing
