#include "calendar/placeholders.hpp"

#include "common/byte_scan.hpp"
#include "common/fatal_error.hpp"
#include "common/text.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace nordfalk {

namespace {

// For every byte after a "%": 1 + the row of the placeholder it names, or 0.
constexpr std::array<std::uint8_t, 256> placeholderRows = [] {
    std::array<std::uint8_t, 256> rows{};
    for (std::size_t i = 0; i < placeholderTable.size(); ++i) {
        const char letter = placeholderTable[i].letter;
        rows[static_cast<unsigned char>(letter)] = static_cast<std::uint8_t>(i + 1);
        rows[static_cast<unsigned char>(letter - 'A' + 'a')] = static_cast<std::uint8_t>(i + 1);
    }
    return rows;
}();
static_assert(std::ranges::all_of(placeholderTable,
                                  [](const Placeholder& p) {
                                      return p.letter >= 'A' && p.letter <= 'Z' &&
                                             placeholderOf(p.letter) == &p;
                                  }),
              "a placeholder is named by an upper-case letter of its own");

// Copies a piece; the short pieces that most texts are made of go over as two fixed-size
// copies that may overlap, without a call.
inline void copyPiece(char* to, const char* from, std::size_t size) {
    constexpr std::size_t shortPiece = 16;
    if (size > shortPiece) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size >= 2) {
        std::memcpy(to, from, 2);
        std::memcpy(to + size - 2, from + size - 2, 2);
    } else if (size == 1) {
        *to = *from;
    }
}

// Writes the expansion of `text` from `o` on and returns its end. With `checkEachPiece`,
// error 5 is raised before a piece would pass `limit`; without, the caller has made sure
// that even the longest expansion of the text does not pass `limit`.
template <bool checkEachPiece>
char* expandInto(std::string_view firedText, const ClockSnapshot& snapshot, char* o,
                 const char* limit) {
    const char* const text = firedText.data();
    const std::size_t n = firedText.size();
    const auto put = [&o, limit](const char* piece, std::size_t size) {
        if (checkEachPiece && size > static_cast<std::size_t>(limit - o)) {
            raiseFatalError(ErrorCode::invalidCall, FailPlace::expansionTooLong);
        }
        copyPiece(o, piece, size);
        o += size;
    };
    // A short text has its "%" marked all at once; a longer one is searched run by run.
    const bool marked = n <= markedBytesLimit;
    const std::uint64_t marks = marked ? markByte(text, n, '%') : 0;
    std::size_t p = 0;
    while (p < n) {
        // The run up to the next "%" goes over as it is, in one piece.
        std::size_t percent = n;
        if (marked) {
            const std::uint64_t ahead = marks & (~std::uint64_t{0} << p);
            if (ahead != 0) {
                percent = static_cast<std::size_t>(std::countr_zero(ahead));
            }
        } else if (const void* found = std::memchr(text + p, '%', n - p); found != nullptr) {
            percent = static_cast<std::size_t>(static_cast<const char*>(found) - text);
        }
        put(text + p, percent - p);
        // The character after "%" is consumed whatever it is; at the end there is none.
        if (percent + 1 >= n) {
            break;
        }
        const char next = text[percent + 1];
        const char letter = upperCaseChar(next);
        p = percent + 2;
        std::string_view piece(&letter, 1);
        if (const std::size_t row = placeholderRows[static_cast<unsigned char>(next)]; row != 0) {
            piece = snapshot.*placeholderTable[row - 1].value;
        }
        put(piece.data(), piece.size());
    }
    return o;
}

// Builds "Decoded line: ", the expansion and CR LF in the console's room and queues the
// line only once it is whole. `everyPiece` checks the limit at each piece whatever the
// text; otherwise a text whose longest possible expansion fits is written unchecked.
std::string_view expandIntoConsole(std::string_view firedText, const ClockSnapshot& snapshot,
                                   Console& console, bool everyPiece) {
    std::size_t longestValue = 0;
    for (const Placeholder& placeholder : placeholderTable) {
        longestValue = std::max(longestValue, (snapshot.*placeholder.value).size());
    }
    // Every two characters of the text give at most one value, so this much room is never
    // outgrown. A text whose longest expansion fits needs no check as it grows; any other
    // is checked piece by piece, so room past the limit is never needed.
    const std::size_t n = firedText.size();
    const std::size_t longest = n + (n / 2 + 1) * longestValue;
    const std::size_t room = std::min(longest, expandedTextLimit + longestValue + 1);
    char* const line = consoleRoom(console, decodedLinePrefix.size() + room + 2);
    std::memcpy(line, decodedLinePrefix.data(), decodedLinePrefix.size());
    char* const first = line + decodedLinePrefix.size();
    char* const limit = first + expandedTextLimit;
    char* const end = !everyPiece && longest <= expandedTextLimit
                          ? expandInto<false>(firedText, snapshot, first, limit)
                          : expandInto<true>(firedText, snapshot, first, limit);
    end[0] = '\r';
    end[1] = '\n';
    queueConsoleRoom(console, static_cast<std::size_t>(end + 2 - line));
    return {first, static_cast<std::size_t>(end - first)};
}

} // namespace

std::string_view expandPlaceholders(std::string_view firedText, const ClockSnapshot& snapshot,
                                    Console& console) {
    return expandIntoConsole(firedText, snapshot, console, false);
}

std::string_view expandPlaceholdersPieceByPiece(std::string_view firedText,
                                                const ClockSnapshot& snapshot, Console& console) {
    return expandIntoConsole(firedText, snapshot, console, true);
}

} // namespace nordfalk
