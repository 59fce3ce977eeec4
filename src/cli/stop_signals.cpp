#include "cli/stop_signals.h"

#include <csignal>

#include "platform/hooks.h"

namespace mt {

namespace {

volatile std::sig_atomic_t received = 0;

// Async-signal-safe: an atomic store, and signal and raise.
extern "C" void OnStopSignal(int signal) {
    if (received != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    received = signal;
    RequestStop();
}

constexpr int kSignals[] = {SIGINT, SIGTERM};

#if defined(_WIN32)
using SavedAction = void (*)(int);
SavedAction saved[2];

void Install(size_t i) { saved[i] = std::signal(kSignals[i], OnStopSignal); }
void Restore(size_t i) { std::signal(kSignals[i], saved[i]); }
#else
struct sigaction saved[2];

void Install(size_t i) {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes under way go on: the stop is looked at between files.
    action.sa_flags = SA_RESTART;
    sigaction(kSignals[i], &action, &saved[i]);
}
void Restore(size_t i) { sigaction(kSignals[i], &saved[i], nullptr); }
#endif

}  // namespace

StopOnSignals::StopOnSignals() {
    received = 0;
    for (size_t i = 0; i < 2; ++i) Install(i);
}

StopOnSignals::~StopOnSignals() {
    for (size_t i = 0; i < 2; ++i) Restore(i);
}

int StopOnSignals::Received() const { return received; }

}  // namespace mt
