// nordfalk: one run over nordfalk.cfg in the current directory, for the current minute.
#include "driver/memory_reserve.hpp"
#include "driver/nordfalk_main.hpp"

int main(int argc, char** argv) {
    // First of all: when even the reserve cannot be had, nothing else could be.
    if (!nordfalk::keepMemoryReserve()) {
        return nordfalk::reportMemoryUsedUp(nullptr);
    }
    return nordfalk::nordfalkMain(argc, argv, nullptr);
}
