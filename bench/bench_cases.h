#pragma once
// The cases of mactarnwick-bench, each printing its lines of the table. Each checks first that
// the fast path gives the answer of the plain reading on its data, and throws WrongAnswer
// when it does not.

#include "bench_support.h"

namespace bench {

// The scan as the user sees it (status lines, project rows, file rows) of a folder without a
// database, then of one whose database lists every file; the peak memory of
// mactarnwick-cli scanning the second; with Size::Large, a million files.
void ScanCases(const Settings& settings);
// Started as "mactarnwick-bench --peak-memory-of PROGRAM ARGS...": runs the program with its
// output discarded and prints its peak resident memory in kilobytes; 1 when it failed.
inline constexpr const char* kPeakMemoryOption = "--peak-memory-of";
int PeakMemoryOfChild(char** argv);
// Building the projects of four folders, at two sizes; a bin matched against every file.
void CatalogueCases(const Settings& settings);
// Sift Project then Unsift Project; Copy Project.
void MoveCases(const Settings& settings);
// The file list's model and the yield hook of the window, where the window library is built.
void WindowCases(const Settings& settings);

}  // namespace bench
