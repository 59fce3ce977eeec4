/*
 * Holds what every bench case shares: best-of-runs timing, the tab-separated result lines, a check
 * that throws on a wrong answer, a temporary folder and heap accounting. The global new and delete
 * below route every allocation through Take and Give, which add and subtract the block's usable
 * size in atomic counters shared by all threads. Peak only rises, except when ResetHeapPeak lowers
 * it to the bytes in use, so HeapPeak then reports the most held since that reset.
 */
#include "bench_support.h"

#include <malloc.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <thread>

namespace bench {

void Check(bool ok, const std::string& what) {
    if (!ok) throw WrongAnswer(what);
}

double Seconds(const std::function<void()>& work, int runs) { return Seconds(work, {}, runs); }

// Returns the fastest single run, not the mean; with runs 3 taking 1.2, 0.9 and 1.0 seconds it
// gives 0.9. Runs of zero or fewer return 0.
double Seconds(const std::function<void()>& work, const std::function<void()>& before, int runs) {
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        if (before) before();
        const auto start = std::chrono::steady_clock::now();
        work();
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The first run seeds best, since 0 would otherwise always be smaller.
        if (i == 0 || took < best) best = took;
    }
    return best;
}

void PrintRatio(const std::string& name, double ours, double floor, double target) {
    // A floor of zero or less prints a ratio of 0 rather than dividing by it.
    const double ratio = floor > 0 ? ours / floor : 0;
    std::printf("%s\t%.4f\t%.4f\t%.2f\t%.2fx\t%s\n", name.c_str(), ours, floor, ratio, target,
                ratio <= target ? "ok" : "over");
    std::fflush(stdout);
}

void PrintBound(const std::string& name, double ours, double bound, const std::string& unit,
                double floor) {
    // A negative floor means none was measured, so dashes fill its two columns.
    if (floor < 0) {
        std::printf("%s\t%.3f\t-\t-\t< %g %s\t%s\n", name.c_str(), ours, bound, unit.c_str(),
                    ours < bound ? "ok" : "over");
    } else {
        std::printf("%s\t%.3f\t%.3f\t%.2f\t< %g %s\t%s\n", name.c_str(), ours, floor,
                    floor > 0 ? ours / floor : 0, bound, unit.c_str(),
                    ours < bound ? "ok" : "over");
    }
    std::fflush(stdout);
}

void PrintInfo(const std::string& name, double value, double beside, const std::string& note) {
    std::printf("%s\t%.3f\t%.3f\t%.2f\t%s\tinfo\n", name.c_str(), value, beside,
                beside > 0 ? value / beside : 0, note.c_str());
    std::fflush(stdout);
}

void PrintMachine() {
    std::string model = "unknown CPU";
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        // rfind with position 0 only matches at the start, a prefix test; the value begins two
        // characters past the colon, after ": ".
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    struct utsname names;
    std::string kernel = ::uname(&names) == 0 ? std::string(names.sysname) + " " + names.release
                                              : std::string("unknown kernel");
    std::printf("machine\t%s\t%u cores\t%s\n", model.c_str(), std::thread::hardware_concurrency(),
                kernel.c_str());
    std::fflush(stdout);
}

TempFolder::TempFolder() {
    char pattern[] = "/tmp/mactarnwick-bench-XXXXXX";
    // mkdtemp writes the chosen name over the XXXXXX in pattern, which then holds the folder's
    // path.
    if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

namespace {
std::atomic<int64_t> inUse{0};
std::atomic<int64_t> peak{0};

void* Take(size_t size) {
    // A zero-byte request asks for one byte, so a null result always means failure.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    // Counts the usable size rather than the size asked, so Give, which only has the pointer,
    // subtracts exactly what was added.
    const int64_t now = inUse.fetch_add(static_cast<int64_t>(::malloc_usable_size(p))) +
                        static_cast<int64_t>(::malloc_usable_size(p));
    int64_t seen = peak.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads seen with another thread's peak; the loop stops
    // once that is at least now.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p;
}

void Give(void* p) {
    if (!p) return;
    inUse.fetch_sub(static_cast<int64_t>(::malloc_usable_size(p)));
    std::free(p);
}
}  // namespace

uint64_t HeapInUse() { return static_cast<uint64_t>(inUse.load()); }
uint64_t HeapPeak() { return static_cast<uint64_t>(peak.load()); }
void ResetHeapPeak() { peak.store(inUse.load()); }

}  // namespace bench

// The bench counts what the process holds on its heap, for the bin's peak memory.
void* operator new(size_t size) { return bench::Take(size); }
// Array and sized forms go through the same Take and Give, ignoring the size passed to delete.
void* operator new[](size_t size) { return bench::Take(size); }
void operator delete(void* p) noexcept { bench::Give(p); }
void operator delete[](void* p) noexcept { bench::Give(p); }
void operator delete(void* p, size_t) noexcept { bench::Give(p); }
void operator delete[](void* p, size_t) noexcept { bench::Give(p); }
