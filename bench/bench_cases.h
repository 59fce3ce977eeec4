#pragma once
// The cases of mactarnwick-bench, each printing its lines of the table. Each checks first that
// the fast path gives the answer of the plain reading on its data, and throws WrongAnswer
// when it does not.

#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"

namespace mt {
class Session;
}

namespace bench {

// The scan as the user sees it (status lines, project rows, file rows) of a folder without a
// database, then of one whose database lists every file; the peak memory of
// mactarnwick-cli scanning the second; with Size::Large, a million files.
void ScanCases(const Settings& settings);
// The scans of a volume on a share where every call takes 1 ms (a slowfs mount) and of a
// volume on a cold local disk, each against its floor with 64 files in flight; skipped, with
// a line that says why, where FUSE cannot mount or the page cache cannot be dropped.
void SlowVolumeCases(const Settings& settings);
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

// Shared by the scan cases. The least a scan does for the media files of a folder (open,
// fstat, the tail reads, one attribute listing, close, each file), with inFlight files at once;
// how many name a project.
size_t MinimalScanLoop(const std::string& folder, unsigned inFlight = 1);
// The least a scan of a folder with a database does: read the database, split its records,
// and stat each file it names, inFlight at once; how many exist.
size_t MinimalDatabaseLoop(const std::string& media, unsigned inFlight = 1);
// A session whose volumes are the folders tops, listed.
std::unique_ptr<mt::Session> OpenSession(const std::vector<std::string>& tops);
// Throws WrongAnswer where the rows the session shows differ from the plain reading's.
void CheckAgainstPlainReading(const mt::Session& session, const std::string& what);
// Every row the session shows, as text: volumes, projects, sifted projects, files.
std::vector<std::string> ShownRows(const mt::Session& session);

}  // namespace bench
