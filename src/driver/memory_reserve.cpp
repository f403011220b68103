#include "driver/memory_reserve.hpp"

#include <cstdlib>
#include <new>

namespace nordfalk {

namespace {

void* reserve = nullptr;

// Called by operator new when the store has no room for an allocation: the run ends with
// error 14 from here, and what the report needs on the way comes out of the reserve.
void onStoreUsedUp() {
    std::free(reserve);
    reserve = nullptr;
    throw std::bad_alloc();
}

} // namespace

bool keepMemoryReserve() {
    if (reserve == nullptr) {
        reserve = std::malloc(memoryReserveBytes);
    }
    if (reserve == nullptr) {
        return false;
    }
    std::set_new_handler(onStoreUsedUp);
    return true;
}

} // namespace nordfalk
