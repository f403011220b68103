#include "common/stop_request.hpp"

namespace nordfalk {

namespace {

// Written by a signal handler, read between lines: the one kind of object a handler may
// set.
volatile std::sig_atomic_t requestedStop = 0;

} // namespace

std::string_view stopSignalName(int number) {
    for (const StopSignal& signal : stopSignals) {
        if (signal.number == number) {
            return signal.name;
        }
    }
    return "a signal";
}

void requestStop(int number) {
    if (requestedStop == 0) {
        requestedStop = number;
    }
}

int stopRequest() {
    return requestedStop;
}

void withdrawStopRequest() {
    requestedStop = 0;
}

} // namespace nordfalk
