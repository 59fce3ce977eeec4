// mactarnwick-bench: times what the user waits for against a floor measured in the same run
// (the system calls or memory passes that the work cannot avoid), on volumes it generates in
// a temporary folder, and prints one tab-separated line per case.

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_cases.h"

#ifndef MT_CLI_PATH
// With no path to mactarnwick-cli given at build time, settings.cliPath stays empty, and ScanCases
// then skips the case that measures the peak memory of a command-line scan.
#define MT_CLI_PATH ""
#endif

namespace {

constexpr const char* kUsage =
    "usage: mactarnwick-bench [--small | --large] [--only scan|slow|catalogue|move|window]\n"
    "\n"
    "Generates media volumes in a temporary folder and prints, per case, one tab-separated\n"
    "line: case, our seconds, the floor's seconds measured in the same run, their ratio, the\n"
    "target ratio (or the absolute bound) and ok or over. The first line names the machine.\n"
    "\n"
    "  (none)    the full table\n"
    "  --small   every case on small data, in well under a minute\n"
    "  --large   the full table and a million files catalogued and listed\n"
    "  --only    one group of cases: the scans, the scans of slow volumes (a share where each\n"
    "            call takes 1 ms, mounted with FUSE; a cold disk), the catalogue's work\n"
    "            (projects, bins), the moves (sift, copy) or the window's\n"
    "\n"
    "Each case first checks that its fast path gives the same answer as the plain reading\n"
    "of the rules on its data. The exit status is 1 only when such a check fails (a wrong\n"
    "answer), never because a case is slow: machines differ, so \"over\" is reported, not\n"
    "failed. 2 on a usage error.\n";

}  // namespace

int main(int argc, char** argv) {
    bench::Settings settings;
    settings.cliPath = MT_CLI_PATH;
    std::string only;
    // This has to be tested before the option loop. The child started by PeakMemoryOfCliScan
    // passes the program and its arguments after the option, and the loop would reject them with
    // status 2. It needs argc > 2, the option plus at least a program; with argc == 2 the option
    // is a usage error.
    if (argc > 2 && std::strcmp(argv[1], bench::kPeakMemoryOption) == 0) {
        return bench::PeakMemoryOfChild(argv + 2);
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            settings.size = bench::Size::Small;
        } else if (std::strcmp(argv[i], "--large") == 0) {
            settings.size = bench::Size::Large;
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    try {
        bench::PrintMachine();
        std::printf("case\tours (s)\tfloor (s)\tratio\ttarget\tresult\n");
        // An empty only runs every group. A group name that matches none of the five runs nothing,
        // and the run still ends with status 0 after the header line.
        const auto wanted = [&only](const char* group) { return only.empty() || only == group; };
        if (wanted("scan")) bench::ScanCases(settings);
        if (wanted("slow")) bench::SlowVolumeCases(settings);
        if (wanted("catalogue")) bench::CatalogueCases(settings);
        if (wanted("move")) bench::MoveCases(settings);
        if (wanted("window")) bench::WindowCases(settings);
    } catch (const bench::WrongAnswer& wrong) {
        std::fprintf(stderr, "mactarnwick-bench: WRONG ANSWER: %s\n", wrong.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mactarnwick-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
