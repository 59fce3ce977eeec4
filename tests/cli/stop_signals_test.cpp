// What SIGINT and SIGTERM do while mactarnwick-cli runs: the first asks for a stop and is
// remembered, a second ends the program as the signal would have, and the handlers that were
// there before come back afterwards.

#include "cli/stop_signals.h"

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/hooks.h"

namespace mt {
namespace {

volatile std::sig_atomic_t heardBefore = 0;
extern "C" void HearBefore(int signal) { heardBefore = signal; }

TEST(StopOnSignalsTest, TheFirstSignalAsksForAStopAndIsRemembered) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        ClearStop();
        StopOnSignals signals;
        EXPECT_EQ(signals.Received(), 0);

        std::raise(signal);

        EXPECT_EQ(signals.Received(), signal);
        EXPECT_TRUE(StopRequested());
    }
    ClearStop();
    // A new run starts with nothing received.
    StopOnSignals again;
    EXPECT_EQ(again.Received(), 0);
}

TEST(StopOnSignalsTest, TheHandlersThatWereThereComeBack) {
    auto saved = std::signal(SIGTERM, HearBefore);
    {
        StopOnSignals signals;
        std::raise(SIGTERM);
        EXPECT_EQ(heardBefore, 0);
    }
    ClearStop();
    std::raise(SIGTERM);
    EXPECT_EQ(heardBefore, SIGTERM);
    std::signal(SIGTERM, saved);
}

TEST(StopOnSignalsDeathTest, ASecondSignalEndsTheProgramAsTheSignalWould) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StopOnSignals signals;
            std::raise(SIGINT);
            std::raise(SIGINT);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace mt
