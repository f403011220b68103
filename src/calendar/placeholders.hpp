#pragma once

#include "common/clock_snapshot.hpp"
#include "common/console.hpp"
#include "common/text.hpp"

#include <string>

namespace nordfalk {

/// The letters that name a value after "%": time, date, long date, weekday, memory,
/// days left in 1999.
inline constexpr std::string_view placeholderLetters = "TDENMR";

/// The console line of a fired entry starts with this.
inline constexpr std::string_view decodedLinePrefix = "Decoded line: ";

/// The longest expanded text whose console line still fits into a text.
inline constexpr std::size_t expandedTextLimit = textLimit - decodedLinePrefix.size();

/// `firedText` with every placeholder replaced: %T time, %D date, %E long date,
/// %N weekday, %M free memory in thousands, %R days left in 1999; the letter in either
/// case. Any other character after "%" stands for itself, upper-cased; a "%" at the end is
/// dropped. Inserted values are not scanned again. Prints "Decoded line: " and the result.
/// The result is built straight into the console's store and returned as a view of it,
/// which holds until the console is written to again (also when the console is broken).
/// Error 5, with nothing printed, when the result or its console line passes a text.
std::string_view expandPlaceholders(std::string_view firedText, const ClockSnapshot& snapshot,
                                    Console& console);

/// The same expansion with the limit checked at every piece, whatever the text. A text
/// whose longest possible expansion fits is written by `expandPlaceholders` without those
/// checks; this is what it must equal.
std::string_view expandPlaceholdersPieceByPiece(std::string_view firedText,
                                                const ClockSnapshot& snapshot, Console& console);

} // namespace nordfalk
