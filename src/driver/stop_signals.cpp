#include "driver/stop_signals.hpp"

#include "common/stop_request.hpp"

#include <csignal>
#include <cstdlib>
#include <signal.h>

namespace nordfalk {

namespace {

void onStopSignal(int number) {
    requestStop(number);
}

} // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a waiting write returns, and the run goes on to stop
    for (const StopSignal& signal : stopSignals) {
        // A signal ignored by whoever started us (nohup, a background job of a script)
        // stays ignored, as it would for any other program.
        struct sigaction before {};
        if (::sigaction(signal.number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal.number, &action, nullptr);
    }
}

void endBySignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal); // not reached: the default action of a stop signal ends us
}

} // namespace nordfalk
