#pragma once

namespace nordfalk::testing {

/// Makes memory run out after `count` more allocations by new: from then on every one
/// fails with std::bad_alloc, as when the store is used up. -1, the default, lets every
/// allocation through. For a child process that runs the program's code once: the count
/// is the process's own.
void failAllocationsAfter(long count);

} // namespace nordfalk::testing
