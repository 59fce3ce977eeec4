// The window's cases: the file list's model and the yield hook. They need the window library;
// a build without it says so in their lines.

#include <cstdio>

#include "bench_cases.h"

namespace bench {

void WindowCases(const Settings&) {
    std::printf(
        "Filelist model: 100000 rows filled, sorted, emptied\t-\t-\t-\t< 0.5 s each\t"
        "not built (no window library)\n");
    std::printf(
        "1000000 idle yields through the window's yield hook\t-\t-\t-\t< 0.1 s\t"
        "not built (no window library)\n");
}

}  // namespace bench
