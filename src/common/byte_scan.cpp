#include "common/byte_scan.hpp"

// The schedule is read and split on every run, line after line; looking at one byte at a
// time would make a run over a large schedule many times slower than the disk. These
// searches look at sixteen bytes at a time where the processor can (SSE2, every x86-64);
// elsewhere, or built with NORDFALK_VECTOR_SCANS off, they are the plain byte loops.

#include <bit>

// The plain loops alone where the processor has no SSE2, or where the build asks for them
// (NORDFALK_VECTOR_SCANS off), so that they are built and tested too.
#if defined(__SSE2__) && !defined(NORDFALK_PLAIN_BYTE_SCANS)
#define NORDFALK_SIXTEEN_AT_A_TIME 1
#include <emmintrin.h>
#else
#define NORDFALK_SIXTEEN_AT_A_TIME 0
#endif

namespace nordfalk {

namespace {

constexpr bool isGap(char c) {
    return c == ' ' || c == '@';
}

} // namespace

const bool byteScansLookAtSixteenBytes = NORDFALK_SIXTEEN_AT_A_TIME != 0;

std::size_t findByteBelow(const char* data, std::size_t n, unsigned char limit) {
    std::size_t i = 0;
#if NORDFALK_SIXTEEN_AT_A_TIME
    const __m128i highest = _mm_set1_epi8(static_cast<char>(limit - 1));
    for (; i + 16 <= n; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // min(b, limit - 1) == b exactly for the bytes below the limit, unsigned.
        int below = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, highest), bytes));
        if (below != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(below)));
        }
    }
    if (i < n && n >= 16) {
        // The last sixteen bytes, overlapping bytes already seen to hold none.
        std::size_t last = n - 16;
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + last));
        int below = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, highest), bytes));
        return below == 0
                   ? n
                   : last +
                         static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(below)));
    }
#endif
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(data[i]) < limit) {
            return i;
        }
    }
    return n;
}

std::uint64_t markByte(const char* data, std::size_t n, char byte) {
    std::uint64_t marks = 0;
    std::size_t i = 0;
#if NORDFALK_SIXTEEN_AT_A_TIME
    const __m128i wanted = _mm_set1_epi8(byte);
    const auto sixteenAt = [data, wanted](std::size_t at) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        return static_cast<std::uint64_t>(
                   static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))))
               << at;
    };
    for (; i + 16 <= n; i += 16) {
        marks |= sixteenAt(i);
    }
    if (i < n && n >= 16) {
        // The last sixteen bytes, overlapping bytes already marked alike.
        return marks | sixteenAt(n - 16);
    }
#endif
    for (; i < n; ++i) {
        if (data[i] == byte) {
            marks |= std::uint64_t{1} << i;
        }
    }
    return marks;
}

std::size_t findRepeatedGap(const char* data, std::size_t n) {
    if (n < 2) {
        return n;
    }
    std::size_t i = 1;
    bool lastWasGap = isGap(data[0]);
#if NORDFALK_SIXTEEN_AT_A_TIME
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i at = _mm_set1_epi8('@');
    for (; i + 16 <= n; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        auto gaps = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, blank), _mm_cmpeq_epi8(bytes, at))));
        // A gap whose predecessor is a gap: inside these bytes, or across their start.
        unsigned repeated = (gaps & (gaps << 1)) | (lastWasGap ? gaps & 1U : 0U);
        if (repeated != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(repeated));
        }
        lastWasGap = (gaps & 0x8000U) != 0;
    }
    if (i < n && n >= 17) {
        // The last sixteen bytes, overlapping bytes already seen to hold no repeated gap.
        std::size_t last = n - 16;
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + last));
        auto gaps = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, blank), _mm_cmpeq_epi8(bytes, at))));
        unsigned repeated = (gaps & (gaps << 1)) | (isGap(data[last - 1]) ? gaps & 1U : 0U);
        return repeated == 0 ? n : last + static_cast<std::size_t>(std::countr_zero(repeated));
    }
#endif
    for (; i < n; ++i) {
        bool gap = isGap(data[i]);
        if (gap && lastWasGap) {
            return i;
        }
        lastWasGap = gap;
    }
    return n;
}

SixteenByteClasses classifySixteenBytes(const char* data) {
    SixteenByteClasses classes;
#if NORDFALK_SIXTEEN_AT_A_TIME
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    classes.gaps = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('@')))));
    classes.separators =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('#'))));
#else
    for (unsigned i = 0; i < 16; ++i) {
        classes.gaps |= static_cast<unsigned>(isGap(data[i])) << i;
        classes.separators |= static_cast<unsigned>(data[i] == '#') << i;
    }
#endif
    return classes;
}

} // namespace nordfalk
