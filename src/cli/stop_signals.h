#pragma once
// What SIGINT and SIGTERM do to mactarnwick-cli while it runs: the first asks the running
// command to stop (RequestStop), so that it ends after the file at hand with its log block
// complete, and is remembered so that the program ends with kStoppedStatus; a second one ends
// the program at once, as the signal would have without this (what a kill leaves, the next run
// puts right).

namespace mt {

// The exit status of a run that a signal stopped, as shells give for an interrupt.
inline constexpr int kStoppedStatus = 130;

class StopOnSignals {
public:
    // Installs the handlers; forgets a signal an earlier object saw.
    StopOnSignals();
    // Puts back the handlers that were there before.
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    // The first signal that came while the object lived; 0 when none did.
    int Received() const;
};

}  // namespace mt
