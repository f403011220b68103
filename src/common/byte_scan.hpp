// Searches for bytes in a block of the schedule, sixteen bytes at a time where the processor can.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nordfalk {

/// Whether this build's scans look at sixteen bytes at a time.
extern const bool byteScansLookAtSixteenBytes;

/// The position of the first byte in data[0, n) whose value is below `limit` (1 to 128),
/// or n.
std::size_t findByteBelow(const char* data, std::size_t n, unsigned char limit);

/// The position of the first blank or "@" in data[0, n) whose predecessor is a blank or
/// "@" too, or n.
std::size_t findRepeatedGap(const char* data, std::size_t n);

/// The longest text `markByte` marks at once: one bit a byte.
inline constexpr std::size_t markedBytesLimit = 64;

/// Bit i set when data[i] is `byte`, for the n (at most `markedBytesLimit`) bytes of data.
std::uint64_t markByte(const char* data, std::size_t n, char byte);

/// The classes of the first sixteen bytes of data, which must all be readable: bit i of
/// `gaps` is set when byte i is a blank or "@", bit i of `separators` when it is "#".
struct SixteenByteClasses {
    unsigned gaps = 0;
    unsigned separators = 0;
};
SixteenByteClasses classifySixteenBytes(const char* data);

} // namespace nordfalk
