/*
 * Holds the single installed Hooks and forwards each call to its hook only when one is set, so an
 * unset hook does nothing; BeforeEachYield wraps the current yield for its lifetime, and an atomic
 * flag carries stop requests.
 */
#include "platform/hooks.h"

#include <atomic>

namespace mt {

namespace {
// Lock-free, so a signal handler may set it.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

Hooks& CurrentHooks() {
    static Hooks hooks;
    return hooks;
}

BeforeEachYield::BeforeEachYield(std::function<void()> before) : saved_(CurrentHooks().yield) {
    // Captures a copy of the earlier yield, so nested instances run innermost first.
    CurrentHooks().yield = [before = std::move(before), yield = saved_] {
        before();
        if (yield) yield();
    };
}

BeforeEachYield::~BeforeEachYield() { CurrentHooks().yield = std::move(saved_); }

void YieldToEventLoop() {
    auto& yield = CurrentHooks().yield;
    if (yield) yield();
}

void ShowMessageBox(const std::string& text) {
    auto& box = CurrentHooks().messageBox;
    if (box) box(text);
}

void SetMouseCursor(Cursor cursor) {
    auto& set = CurrentHooks().setCursor;
    if (set) set(cursor);
}

void RequestStop() { stopRequested.store(true); }
bool StopRequested() { return stopRequested.load(std::memory_order_relaxed); }
void ClearStop() { stopRequested.store(false); }

}  // namespace mt
