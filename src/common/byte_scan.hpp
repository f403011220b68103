#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace nordfalk {

// Eight bytes at a time: the schedule is read and split on every run, line after line, and
// looking at one byte at a time would make a run of a large schedule many times slower
// than the disk.

/// Whether words can be scanned eight bytes at a time on this machine.
inline constexpr bool wordScanning = std::endian::native == std::endian::little;

/// The eight bytes at `p`, the first in the lowest bits.
inline std::uint64_t loadWord(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

/// A byte repeated in all eight positions.
constexpr std::uint64_t repeatedByte(unsigned char byte) {
    return 0x0101010101010101ULL * byte;
}

/// The high bit of every byte of `word` that is zero, and of no other.
constexpr std::uint64_t zeroBytes(std::uint64_t word) {
    constexpr std::uint64_t low7 = repeatedByte(0x7F);
    return ~(((word & low7) + low7) | word | low7);
}

/// The high bit of every byte of `word` equal to `byte`, and of no other.
constexpr std::uint64_t bytesEqual(std::uint64_t word, unsigned char byte) {
    return zeroBytes(word ^ repeatedByte(byte));
}

/// Nonzero when some byte of `word` is below `limit` (at most 128).
constexpr std::uint64_t anyByteBelow(std::uint64_t word, unsigned char limit) {
    return (word - repeatedByte(limit)) & ~word & repeatedByte(0x80);
}

} // namespace nordfalk
