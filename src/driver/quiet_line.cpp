#include "driver/quiet_line.hpp"

#include "common/byte_scan.hpp"
#include "common/text.hpp"
#include "schedule/keywords.hpp"
#include "schedule/time_slot.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace nordfalk {

namespace {

constexpr std::size_t examined = 16; // one look at the line's first bytes

// What the decision assumes of the keywords, taken from their table.
constexpr bool spelledPlainly(std::string_view name) {
    // No "#", no gap, nothing the reader drops or stops at, and no lower-case letter: a
    // keyword's bytes stand in the line as they are, and the splitter changes none of them.
    return !name.empty() && std::ranges::none_of(name, [](char c) {
        return c == '#' || c == ' ' || c == '@' || static_cast<unsigned char>(c) < 27 ||
               upperCaseChar(c) != c;
    });
}
static_assert(std::ranges::all_of(keywords,
                                  [](const Keyword& k) { return spelledPlainly(k.name); }),
              "a keyword holds a byte the early decision cannot compare as it stands");

constexpr std::size_t longestKeyword =
    std::ranges::max(keywords, {}, [](const Keyword& k) { return k.name.size(); }).name.size();
// The longest keyword, its "#", a slot and one character more lie within the bytes looked
// at: a first word that fills them is none, and a line that fills them holds a whole slot
// after a keyword.
static_assert(longestKeyword + 1 + timeSlotLength < examined,
              "a keyword too long for the bytes the early decision looks at");

// Bit n set when some keyword has n letters.
constexpr unsigned keywordLengths = [] {
    unsigned lengths = 0;
    for (const Keyword& keyword : keywords) {
        lengths |= 1U << keyword.name.size();
    }
    return lengths;
}();

constexpr unsigned bitsBelow(std::size_t count) {
    return (1U << count) - 1;
}

// The decision on the line of `size` bytes whose first bytes lie at `bytes`, sixteen of
// them readable; a short line is looked at through a copy, and what the copy holds past
// the line's end is masked off, so it decides nothing. A line from takeWholeLine holds no
// byte that the reader drops or stops at; only the splitter's shrinking of gaps can make
// its characters differ from its bytes.
inline bool quietFromFirstBytes(const char* bytes, std::size_t size, bool shortLine,
                                const ClockSnapshot& snapshot) {
    const std::size_t looked = shortLine ? size : examined;
    const SixteenByteClasses classes = classifySixteenBytes(bytes);
    // The first word ends at the first "#"; where none is among the bytes looked at, a line
    // of sixteen bytes or more has a first word longer than any keyword, and a shorter one
    // is its first word. A gap in the word stays there, shrunk to one, and no keyword holds
    // a gap; so the word is a keyword exactly when its bytes before the "#" spell one, and
    // a word of a length no keyword has is none.
    const auto wordEnd = static_cast<std::size_t>(
        std::countr_zero((classes.separators & bitsBelow(looked)) | 1U << looked));
    if ((keywordLengths >> wordEnd & 1U) == 0) {
        return true;
    }
    // Keywords of one length put the slot at one place.
    const std::size_t wordLength = std::has_single_bit(keywordLengths) ? longestKeyword : wordEnd;
    const std::size_t slotStart = wordLength + 1;
    // Then, keyword or not, a line whose slot does not match this minute stays quiet, when
    // the line holds the slot and at least one character more (as every line of sixteen
    // bytes does): the rest begins with the slot, so even after a trailing "#" is removed it
    // holds a whole slot and cannot stop the run as too short. A keyword line without "#",
    // or too short for that, may stop the run; only the keyword test below decides it.
    const bool wholeSlot = !shortLine || slotStart + timeSlotLength < size;
    const bool plainSlot = (classes.gaps & bitsBelow(timeSlotLength) << slotStart) == 0;
    if (wholeSlot && plainSlot &&
        !slotMatches(std::string_view(bytes + slotStart, timeSlotLength), snapshot)) {
        return true;
    }
    std::array<char, longestKeyword> word{};
    for (std::size_t i = 0; i < wordLength; ++i) {
        word[i] = upperCaseChar(bytes[i]);
    }
    return keywordOf(std::string_view(word.data(), wordLength)) == nullptr;
}

} // namespace

bool isQuietLine(std::string_view line, const ClockSnapshot& snapshot) {
    if (line.size() >= examined) {
        return quietFromFirstBytes(line.data(), line.size(), false, snapshot);
    }
    // Copied in two pieces of fixed size that may overlap, which compile to a few moves
    // where a call of memcpy for any size would cost more than the rest of the decision.
    std::array<char, examined> copy{};
    const std::size_t size = line.size();
    const char* from = line.data();
    if (size >= 8) {
        std::memcpy(copy.data(), from, 8);
        std::memcpy(copy.data() + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(copy.data(), from, 4);
        std::memcpy(copy.data() + size - 4, from + size - 4, 4);
    } else {
        std::copy(from, from + size, copy.data());
    }
    return quietFromFirstBytes(copy.data(), size, true, snapshot);
}

} // namespace nordfalk
