#pragma once

#include <cstddef>

namespace nordfalk {

/// The store held back from the start of a run for the moment memory runs out.
inline constexpr std::size_t memoryReserveBytes = std::size_t{64} * 1024;

/// Holds back memoryReserveBytes and has an allocation that finds the store used up give
/// them back before it fails with std::bad_alloc: throwing that exception, and the
/// FatalError it becomes, take memory of their own, which the C++ runtime's own reserve
/// cannot be relied on for (when the first allocations of a process fail, it was never
/// there, and a throw would end the process with std::terminate). False when even the
/// reserve cannot be had: memory has run out before the run began.
bool keepMemoryReserve();

} // namespace nordfalk
