#pragma once
// Runs many small independent jobs on a few threads while the calling thread waits and keeps
// the event loop turning.

#include <chrono>
#include <cstddef>
#include <functional>

namespace mt {

// Calls job(i) for every i below count, on `threads` threads of its own (the jobs of one
// thread in rising order, in runs of a few), and returns when every job has run. The calling
// thread waits meanwhile and calls whileWaiting about every pause. An exception from a job or
// from whileWaiting stops the jobs not yet started and is thrown again here, once every
// thread has ended.
void RunInParallel(size_t count, unsigned threads, const std::function<void(size_t)>& job,
                   const std::function<void()>& whileWaiting,
                   std::chrono::milliseconds pause = std::chrono::milliseconds(10));

}  // namespace mt
