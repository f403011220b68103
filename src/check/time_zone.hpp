// Whether a value of TZ names a time zone the C library can read.
#pragma once

#include <string>
#include <string_view>

namespace nordfalk {

/// Whether `tz`, a value of TZ, names a time zone the C library can read: a zone file
/// (an absolute path, or a name under `zoneDirectory`) or a POSIX rule such as
/// "CET-1CEST,M3.5.0,M10.5.0/3", either with or without a leading ":". An empty value is
/// UTC by definition.
/// The C library takes any other value as UTC without a word.
bool timeZoneKnown(std::string_view tz, const std::string& zoneDirectory);

} // namespace nordfalk
