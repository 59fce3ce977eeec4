#include "base/parallel_run.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace mt {

namespace {
// Jobs a thread takes at once: few enough to share the work evenly, enough that taking them
// costs nothing beside the jobs. 16: 1, 4 and 64 measured within noise (10%) of it on the
// Linux gather of 20,000 files (90 ms), whose jobs take microseconds against one atomic add.
constexpr size_t kJobsPerTake = 16;
}  // namespace

void RunOnThreads(unsigned threads,
                  const std::function<void(const std::atomic<bool>& stop)>& worker,
                  const std::function<void()>& whileWaiting, std::chrono::milliseconds pause) {
    if (threads == 0) threads = 1;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    unsigned running = threads;
    std::exception_ptr failure;

    auto work = [&] {
        try {
            worker(stop);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!failure) failure = std::current_exception();
            stop = true;
        }
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        ended.notify_all();
    };

    std::vector<std::thread> pool;
    pool.reserve(threads);
    try {
        for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    } catch (...) {
        // Too few threads could be started: the ones that run do all the work.
        std::lock_guard<std::mutex> lock(mutex);
        running -= threads - static_cast<unsigned>(pool.size());
        if (pool.empty()) {
            running = 0;
            worker(stop);
            return;
        }
    }

    std::exception_ptr waitFailure;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0) {
            if (ended.wait_for(lock, pause, [&] { return running == 0; })) break;
            if (!whileWaiting || waitFailure) continue;
            lock.unlock();
            try {
                whileWaiting();
            } catch (...) {
                waitFailure = std::current_exception();
                stop = true;
            }
            lock.lock();
        }
    }
    for (std::thread& thread : pool) thread.join();
    if (failure) std::rethrow_exception(failure);
    if (waitFailure) std::rethrow_exception(waitFailure);
}

void RunInParallel(size_t count, unsigned threads, const std::function<void(size_t)>& job,
                   const std::function<void()>& whileWaiting, std::chrono::milliseconds pause) {
    if (count == 0) return;
    std::atomic<size_t> next{0};
    // Each worker takes runs of jobs until none is left; the run shrinks for few jobs, so that
    // every thread gets some.
    const size_t take = std::clamp<size_t>(count / (std::max(threads, 1u) * 4), 1, kJobsPerTake);
    RunOnThreads(
        threads,
        [&](const std::atomic<bool>& stop) {
            while (!stop.load(std::memory_order_relaxed)) {
                const size_t first = next.fetch_add(take, std::memory_order_relaxed);
                if (first >= count) break;
                const size_t last = std::min(count, first + take);
                for (size_t i = first; i < last && !stop.load(std::memory_order_relaxed); ++i) {
                    job(i);
                }
            }
        },
        whileWaiting, pause);
}

unsigned CoresForWork() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace mt
