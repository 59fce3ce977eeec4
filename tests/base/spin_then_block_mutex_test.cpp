// The lock of the bin search's reader: one thread at a time, whether the next one waits awake
// or asleep.

#include "base/spin_then_block_mutex.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace mt {
namespace {

// Short turns are mostly waited for awake; turns with a sleep in them outlast the spinning,
// so the waiters block.
TEST(SpinThenBlockMutexTest, OneThreadAtATimeHoldsIt) {
    const struct {
        unsigned threads;
        int turns;
        bool sleepInTurn;
    } cases[] = {{2, 20000, false}, {4, 10000, false}, {8, 5000, false}, {3, 40, true}};
    for (const auto& c : cases) {
        SpinThenBlockMutex mutex;
        std::atomic<int> inside{0};
        std::atomic<int> overlaps{0};
        long counter = 0;  // not atomic: only the lock keeps the increments whole
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < c.threads; ++t) {
            threads.emplace_back([&] {
                for (int n = 0; n < c.turns; ++n) {
                    std::lock_guard<SpinThenBlockMutex> turn(mutex);
                    overlaps += inside.fetch_add(1) != 0;
                    ++counter;
                    if (c.sleepInTurn) std::this_thread::sleep_for(std::chrono::microseconds(200));
                    inside.fetch_sub(1);
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(overlaps.load(), 0) << c.threads << " threads";
        EXPECT_EQ(counter, long(c.threads) * c.turns) << c.threads << " threads";
    }
}

}  // namespace
}  // namespace mt
