// The test program's own operator new: an allocation counts down to the point where memory
// runs out, so that a test can make it run out at every allocation of a run in turn,
// whatever the C library's allocator does with the sizes asked of it.
#include "support/failing_allocations.hpp"

#include <cstdlib>
#include <new>

namespace {

long allocationsLeft = -1;

} // namespace

namespace nordfalk::testing {

void failAllocationsAfter(long count) {
    allocationsLeft = count;
}

} // namespace nordfalk::testing

void* operator new(std::size_t size) {
    if (allocationsLeft == 0) {
        throw std::bad_alloc();
    }
    if (allocationsLeft > 0) {
        --allocationsLeft;
    }
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}
