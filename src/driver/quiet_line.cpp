#include "driver/quiet_line.hpp"

#include "common/byte_scan.hpp"
#include "common/text.hpp"
#include "driver/run_schedule.hpp"
#include "schedule/time_slot.hpp"

#include <array>
#include <bit>

namespace nordfalk {

namespace {

constexpr std::size_t keywordLength = 4;
constexpr std::size_t slotStart = keywordLength + 1; // after "BAKE#"
constexpr std::size_t examined = 16;                 // one look at the line's first bytes

constexpr unsigned bitsBelow(std::size_t count) {
    return (1U << count) - 1;
}

} // namespace

// A line from takeWholeLine holds no byte that the reader drops or stops at; only the
// splitter's shrinking of gaps can make its characters differ from its bytes.
bool isQuietLine(std::string_view line, const ClockSnapshot& snapshot) {
    static_assert(slotStart + timeSlotLength < examined);
    if (line.size() < examined) {
        return false;
    }
    const SixteenByteClasses classes = classifySixteenBytes(line.data());
    // The first word ends at the first "#" (no "#" in these bytes: it is longer than a
    // keyword). A gap in it stays there, shrunk to one, and no keyword holds a gap; so the
    // word is a keyword exactly when its bytes, four before a "#", spell one.
    const auto wordEnd = static_cast<std::size_t>(std::countr_zero(classes.separators | 1U << 16));
    if (wordEnd != keywordLength) {
        return true;
    }
    // Then, keyword or not, a line whose slot does not match this minute stays quiet. The
    // rest begins with the slot and holds at least one character more, so even after a
    // trailing "#" is removed it holds a whole slot and cannot stop the run as too short.
    const bool plainSlot = (classes.gaps & bitsBelow(timeSlotLength) << slotStart) == 0;
    if (plainSlot && !slotMatches(line.substr(slotStart, timeSlotLength), snapshot)) {
        return true;
    }
    std::array<char, keywordLength> word{};
    for (std::size_t i = 0; i < keywordLength; ++i) {
        word[i] = upperCaseChar(line[i]);
    }
    return keywordOf(std::string_view(word.data(), word.size())) == Keyword::none;
}

} // namespace nordfalk
