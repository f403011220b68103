// Local dates and times as the checker takes them, the instants they stand for, and the
// real minutes of a day however the clock changes.
#pragma once

#include "driver/clock_reading.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nordfalk {

/// A local date and time as "YYYY-MM-DD HH:MM[:SS]" or "DD.MM.YYYY HH:MM[:SS]"; nothing when
/// the text is neither or names no real date.
std::optional<ClockReading> parseLocalTime(std::string_view text);

/// A local time as --at takes it: "YYYY-MM-DD HH:MM[:SS]" or "DD.MM.YYYY HH:MM[:SS]",
/// optionally followed by a blank and the offset from UTC as utcOffsetText writes it
/// ("2026-10-25 02:30 UTC+01:00"), which tells the two times of an hour shown twice apart.
struct GivenLocalTime {
    ClockReading reading;
    std::optional<std::int64_t> utcOffset; // in seconds, when given
};

/// The text as a GivenLocalTime; nothing when it is none or names no real date.
std::optional<GivenLocalTime> parseGivenLocalTime(std::string_view text);

/// "UTC+01:00" for an offset of one hour, "UTC-03:30"; whole minutes, as zones have kept
/// them since long before the years a schedule runs in.
std::string utcOffsetText(std::int64_t offset);

/// Whether `text` has the shape of a date, "DDDD-DD-DD" or "DD.DD.DDDD" with any digits.
bool hasDateShape(std::string_view text);

/// A local date as "YYYY-MM-DD" or "DD.MM.YYYY", at 00:00; nothing when the text is neither
/// or names no real date.
std::optional<ClockReading> parseLocalDate(std::string_view text);

/// Every instant (seconds since the epoch) at which the local clock (honouring TZ) shows
/// `local`, to the second, earliest first: none in the hour skipped when summer time
/// begins, two in the hour shown twice when it ends.
std::vector<std::int64_t> instantsOf(const ClockReading& local);

/// The offset of local time from UTC at `instant`, in seconds.
std::int64_t utcOffsetAt(std::int64_t instant);

/// A minute a run can start in, as the clock shows it.
struct RealMinute {
    std::int64_t start = 0;     // its first instant, seconds since the epoch
    ClockReading reading;       // the local date and time a run started then works with
    std::int64_t utcOffset = 0; // the offset of local time from UTC then, in seconds
};

/// The number of faces a clock shows in a day, 00:00 to 23:59.
inline constexpr std::size_t clockFaces = std::size_t{24} * 60;

/// The face (hour * 60 + minute) a reading shows.
std::size_t clockFaceOf(const ClockReading& reading);

/// The minute a run at `instant` works with, and the ones after it, one after the other
/// however the clock is set; `minute.start` moves on to the next one.
RealMinute realMinuteAt(std::int64_t instant);
RealMinute nextRealMinute(const RealMinute& minute);

/// The minutes of the local date of `date` (its year, month and day), in the order they
/// come: none on a day the clock skips whole, an hour twice on a day it shows one twice.
std::vector<RealMinute> minutesOfDate(const ClockReading& date);

/// Whether the clock changes on a day of `minutes` (as minutesOfDate gives them): unless it
/// shows every face from 00:00 to 23:59 once, in order and at one offset from UTC. A day
/// skipped whole, a jump at midnight and an hour shown twice are all changes.
bool clockChangesOn(const std::vector<RealMinute>& minutes);

/// For a local time the clock skips: the first instant after the jump over it.
std::int64_t clockJumpOver(const ClockReading& local);

/// For a local time the clock skips, the jump in words: "the clock jumps from 02:00 to 03:00
/// that day", with the dates where it passes midnight ("from 2011-12-30 00:00 to
/// 2011-12-31 00:00"), and saying so when the day of `local` is skipped whole.
std::string clockJumpInWords(const ClockReading& local);

} // namespace nordfalk
