#pragma once
// Lets go of objects on a thread of its own. A rescan replaces a catalogue of 100,000 media
// files; freeing the old one takes as long as building a list of the new one, and nothing
// needs to wait for it.

#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace mt {

class BackgroundRelease {
public:
    BackgroundRelease() = default;
    // Waits for the release under way.
    ~BackgroundRelease() { Wait(); }
    BackgroundRelease(const BackgroundRelease&) = delete;
    BackgroundRelease& operator=(const BackgroundRelease&) = delete;

    // Destroys things on another thread; at most one release runs, so this first waits for
    // the one before. Where no thread can be started, things are destroyed here and now.
    // Their destructors must touch nothing that the calling thread uses meanwhile.
    template <class T>
    void Release(T&& things) {
        Wait();
        auto held = std::make_unique<std::decay_t<T>>(std::forward<T>(things));
        try {
            worker_ = std::thread([held = std::move(held)]() mutable { held.reset(); });
        } catch (const std::system_error&) {
            // The lambda, and with it what it held, was destroyed on this thread.
        }
    }

    // Returns when the release under way has ended.
    void Wait() {
        if (worker_.joinable()) worker_.join();
    }

private:
    std::thread worker_;
};

}  // namespace mt
