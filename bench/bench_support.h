#pragma once
// What every case of mactarnwick-bench shares: timing, the table it prints, the check that
// stops the run when a fast path gives another answer than the plain reading, a temporary
// folder, and the heap the process holds.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace bench {

// How large the data of a run is.
enum class Size { Small, Full, Large };

struct Settings {
    Size size = Size::Full;
    std::string cliPath;  // mactarnwick-cli, for the memory case
};

// A fast path gave another answer than the plain reading: the run stops with it.
struct WrongAnswer : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Throws WrongAnswer with what when ok is false.
void Check(bool ok, const std::string& what);

// Seconds that work takes, the best of runs (machines here are shared and noisy).
double Seconds(const std::function<void()>& work, int runs = 1);
// The same with before run, untimed, before each run.
double Seconds(const std::function<void()>& work, const std::function<void()>& before, int runs);

// One line of the table: case, our seconds, the floor's, their ratio, the target and "ok" or
// "over". A case with a ratio target is ok when ours / floor is at most target; one with an
// absolute bound when ours is at most bound.
void PrintRatio(const std::string& name, double ours, double floor, double target);
// floor, when not negative, is printed beside for comparison.
void PrintBound(const std::string& name, double ours, double bound, const std::string& unit,
                double floor = -1);
// A line that informs without a target (the floor column holds what it is compared with).
void PrintInfo(const std::string& name, double value, double beside, const std::string& note);
// The first line: the machine the figures come from.
void PrintMachine();

// A fresh folder under /tmp, removed with its content at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Bytes the process has allocated on its heap and not freed yet, and the most it held since
// ResetHeapPeak.
uint64_t HeapInUse();
uint64_t HeapPeak();
void ResetHeapPeak();

}  // namespace bench
