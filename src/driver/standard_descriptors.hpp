// A closed standard input, output or error given /dev/null before any file is opened.
#pragma once

namespace nordfalk {

/// Puts /dev/null on each of standard input, output and error that is closed, before any
/// file is opened: a file opened while one of them is closed gets its number, and every
/// console write would then land in the schedule or the import file. False when
/// /dev/null cannot be opened, and the descriptor stays closed.
bool fillClosedStandardDescriptors();

} // namespace nordfalk
