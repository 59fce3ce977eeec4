#pragma once
// Runs work on a few threads while the calling thread waits and keeps the event loop turning.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <system_error>

namespace mt {

// Runs worker on `threads` threads of its own (fewer when the system gives fewer; on the
// calling thread when it gives none), so each worker must be able to do all of the work alone:
// the workers share it. Returns when every worker has returned. The calling thread waits
// meanwhile and calls whileWaiting about every pause. stop is set when a worker or
// whileWaiting throws: the workers are to return soon then. The first exception is thrown
// again here, once every thread has ended.
void RunOnThreads(unsigned threads,
                  const std::function<void(const std::atomic<bool>& stop)>& worker,
                  const std::function<void()>& whileWaiting,
                  std::chrono::milliseconds pause = std::chrono::milliseconds(10));

// Calls job(i) for every i below count, on `threads` threads of its own (the jobs of one
// thread in rising order, in runs of a few), and returns when every job has run. The calling
// thread waits meanwhile and calls whileWaiting about every pause. An exception from a job or
// from whileWaiting stops the jobs not yet started and is thrown again here, once every
// thread has ended.
void RunInParallel(size_t count, unsigned threads, const std::function<void(size_t)>& job,
                   const std::function<void()>& whileWaiting,
                   std::chrono::milliseconds pause = std::chrono::milliseconds(10));

// The threads worth starting for work on this machine: one per core.
unsigned CoresForWork();

// The value of make(), made here and now, as a future that is ready.
template <class Make>
auto MadeNow(Make&& make) -> std::future<decltype(make())> {
    std::promise<decltype(make())> made;
    made.set_value(make());
    return made.get_future();
}

// The value of make(), made on a thread of its own while the caller goes on; made here and
// now where no thread can be started.
template <class Make>
auto MadeMeanwhile(Make make) -> std::future<decltype(make())> {
    try {
        return std::async(std::launch::async, make);
    } catch (const std::system_error&) {
        return MadeNow(make);
    }
}

// The value of pending, whileWaiting called about every pause until it is there.
template <class T>
T TakeWhenReady(std::future<T>& pending, const std::function<void()>& whileWaiting,
                std::chrono::milliseconds pause = std::chrono::milliseconds(10)) {
    while (pending.wait_for(pause) != std::future_status::ready) {
        if (whileWaiting) whileWaiting();
    }
    return pending.get();
}

}  // namespace mt
