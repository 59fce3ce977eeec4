#pragma once
// A spin-then-block mutex (the two-phase wait of adaptive locks): a thread that finds it taken
// spins on it for a while, since waking from sleep takes longer than a short turn; should the
// turn last (a slow disk, or the holder was put aside), it sleeps in the system's mutex until
// the turn ends. BasicLockable, for std::lock_guard.

#include <mutex>

namespace mt {

class SpinThenBlockMutex {
public:
    void lock() {
        for (int looks = 0; looks < kLooksAwake; ++looks) {
            if (mutex_.try_lock()) return;
            PauseBriefly();
        }
        mutex_.lock();
    }
    void unlock() { mutex_.unlock(); }

private:
    // 4096: for the bin search's reader, 0 (blocking at once) and 65536 measured within 2% of
    // it on the bin case (100,000 ids, 50 MB), with turns that are reads from the page cache.
    static constexpr int kLooksAwake = 4096;

    // The processor's hint that this is a wait, where it is known here (x86 with GCC or Clang).
    static void PauseBriefly() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        __builtin_ia32_pause();
#endif
    }

    std::mutex mutex_;
};

}  // namespace mt
