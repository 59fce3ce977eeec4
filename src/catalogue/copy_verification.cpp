/*
 * Verifies a folder against its ascmhl hash history. It loads the history, takes the latest
 * recorded entry of each file, and lists the folder under the newest generation's ignore patterns.
 * VerifyFolder then hashes each file through HashingFromDisk, which advances the bar by bytes.
 * Verify logs one line per file (built by CheckLine) and a summary (built with Counted), and
 * appends the check as a new generation. The returned text is for a message box: it is empty when
 * everything matched and was recorded, or when the user stopped.
 */
#include "catalogue/copy_verification.h"

#include <algorithm>

#include "ascmhl/content_hasher.h"
#include "ascmhl/mhl_history.h"
#include "ascmhl/mhl_verification.h"
#include "catalogue/copy_history.h"

namespace mt {

namespace {

// Hashes each file as the disk has it now, advancing the bar by bytes and stopping between
// pieces when the user asks.
FileHashing HashingFromDisk(FileSystem& fs, Worker& worker, uint64_t& bytesDone,
                            uint64_t bytesInAll) {
    // bytesDone is shared across all files, so the bar spans the whole folder: with 1 GB hashed
    // out of 4 GB in all, it shows 0.25. Every piece yields to the event loop and, once a stop is
    // asked, returns false to end the hashing.
    return [&fs, &worker, &bytesDone, bytesInAll](
               const DiskEntry& file, const std::vector<HashAlgorithm>& algorithms,
               std::string& error) -> std::optional<std::vector<Bytes>> {
        worker.SetLabel("Verifying " + file.path);
        FileError failure;
        auto digests = HashFile(fs, file.diskPath, algorithms, &failure, [&](size_t bytes) {
            bytesDone += bytes;
            // When every file is empty the total is zero, and the bar is left alone instead of
            // dividing by zero.
            if (bytesInAll > 0) {
                worker.SetProgress(static_cast<double>(bytesDone) /
                                   static_cast<double>(bytesInAll));
            }
            YieldToEventLoop();
            return !StopRequested();
        });
        // A failed read gives no digests, and its message is passed out through error.
        if (!digests) error = failure.message;
        return digests;
    };
}

// Returns the first value for the algorithm, or empty if there is none, so the line then shows
// "recorded" followed by nothing.
std::string ValueOf(const std::vector<MhlFileHash>& hashes, HashAlgorithm algorithm) {
    for (const MhlFileHash& hash : hashes) {
        if (hash.algorithm == algorithm) return hash.value;
    }
    return {};
}

// The line of one file, ending in its path as every line of a batch does.
std::string CheckLine(const FileCheck& check, const std::string& diskPath,
                      const std::map<std::string, RecordedFile>& recorded) {
    const auto known = recorded.find(check.path);
    // Empty when the file is not among those recorded; only the Missing line uses it.
    const std::string generation =
        known == recorded.end() ? std::string()
                                : "generation " + std::to_string(known->second.sequenceNumber);
    switch (check.verdict) {
        case FileVerdict::Matches: return "Verified " + diskPath;
        case FileVerdict::Changed:
            // Only a hash marked Failed carries the differing value; without one, the line names
            // no hashes.
            for (const MhlFileHash& found : check.found) {
                if (found.action != HashAction::Failed) continue;
                const std::string name(AlgorithmName(found.algorithm));
                // The reference may come from an earlier generation than the latest that
                // records the file (a failed check never becomes it), so none is named here.
                return "Error: Changed since it was recorded (" + name + " " + found.value +
                       ", recorded " + ValueOf(check.recorded, found.algorithm) + ") " + diskPath;
            }
            return "Error: Changed since it was recorded " + diskPath;
        case FileVerdict::Missing:
            return "Error: Missing (recorded in " + generation + ") " + diskPath;
        case FileVerdict::New: return "New, not in the history " + diskPath;
        case FileVerdict::Unreadable:
            return "Error: Unreadable (" + check.message + ") " + diskPath;
        case FileVerdict::Unchecked:
            return "Not checked: recorded only in hashes this program does not compute " + diskPath;
    }
    // Reached only for a verdict outside the cases above.
    return diskPath;
}

std::string Counted(size_t count, const std::string& what) {
    // Counted(1, "as recorded") gives "1 file as recorded", and 3 gives "3 files as recorded".
    return std::to_string(count) + (count == 1 ? " file " : " files ") + what;
}

}  // namespace

std::string CopyVerification::Verify() {
    ClearLog();
    const std::string root = folder_.ShellPath();
    LogLine(DateStamp() + " Verify " + root);
    // Every return goes through this, so the log always ends with an end stamp and the bar is
    // hidden (-1).
    auto finish = [this](std::string box) {
        LogLine(DateStamp() + " end ");
        SetProgress(-1);
        return box;
    };
    FileSystem& fs = folder_.fileSystem();
    MhlHistory history(fs, root);
    std::string error;
    if (!history.Load(error)) {
        LogLine("Error: The hash history cannot be read: " + error);
        return finish("The hash history of " + root + " cannot be read. See the log tab.");
    }
    for (const std::string& problem : history.Problems()) LogLine("The history: " + problem);
    std::vector<std::pair<int, const MhlGeneration*>> generations;
    for (const MhlGenerationFile& file : history.Generations()) {
        if (file.generation) generations.emplace_back(file.sequenceNumber, &*file.generation);
    }
    if (generations.empty()) {
        LogLine("Error: No hash history in " + root);
        return finish("There is no hash history in " + root +
                      " to verify against: only a folder that a copy made has one.");
    }
    const std::map<std::string, RecordedFile> recorded = LatestRecordedFiles(generations);
    // Falls back to the default patterns when the newest generation lists none.
    const std::vector<std::string> patterns = generations.back().second->ignorePatterns.empty()
                                                  ? DefaultIgnorePatterns()
                                                  : generations.back().second->ignorePatterns;
    const FolderListing listing = ListFolderForHistory(fs, root, patterns);
    uint64_t bytesInAll = 0, bytesDone = 0;
    // The total is summed up front so that HashingFromDisk can report a fraction.
    for (const DiskEntry& file : listing.files) bytesInAll += file.size;

    VerifyOptions options;
    options.creator.creationDate = std::chrono::system_clock::now();
    options.creator.hostName = ThisHostName();
    options.creator.toolName = "MacTarnwick";
    options.creator.toolVersion = ToolVersion();
    options.algorithm = HashAlgorithm::Xxh128;
    options.ignorePatterns = patterns;
    SetProgress(0);
    const VerificationReport report =
        VerifyFolder(recorded, listing, HashingFromDisk(fs, *this, bytesDone, bytesInAll), options);
    // Returns before anything is appended, so a stopped check leaves the history unchanged and
    // shows no box.
    if (StopRequested()) {
        LogLine("Stopped by the user; the check is not complete, and the history is as it was");
        return finish({});
    }

    // Lines show the path on disk; a file known only to the history has no disk entry, so it gets
    // root joined with its recorded path.
    std::map<std::string, std::string> diskPaths;
    for (const DiskEntry& file : listing.files) diskPaths[file.path] = file.diskPath;
    for (const FileCheck& check : report.files) {
        const auto onDisk = diskPaths.find(check.path);
        LogLine(CheckLine(check,
                          onDisk != diskPaths.end() ? onDisk->second : JoinPath(root, check.path),
                          recorded));
    }
    for (const std::string& link : listing.skipped) {
        LogLine("Not checked: a symbolic link is not followed " + link);
    }
    const size_t changed = report.Count(FileVerdict::Changed);
    const size_t missing = report.Count(FileVerdict::Missing);
    const size_t unreadable = report.Count(FileVerdict::Unreadable);
    const size_t added = report.Count(FileVerdict::New);
    std::string summary = Counted(report.Count(FileVerdict::Matches), "as recorded");
    for (const auto& [count, what] :
         {std::pair{changed, "changed"}, std::pair{missing, "missing"},
          std::pair{unreadable, "unreadable"}, std::pair{added, "new"}}) {
        // Only counts above zero are added: 10 matched and 2 changed gives "10 files as recorded,
        // 2 changed".
        if (count > 0) summary += ", " + std::to_string(count) + " " + what;
    }
    LogLine(summary);

    // The check is appended even when files differ, so the history records failed checks as well.
    MhlHistory::AppendResult appended = history.Append(report.generation);
    std::string box;
    if (!appended.appended) {
        LogLine("Error: The check could not be added to the hash history: " + appended.error);
        box = "The check could not be added to the hash history of " + root + ". See the log tab.";
    } else {
        LogLine("The check is recorded in " + appended.appended->path);
        if (!appended.error.empty()) LogLine("The history: " + appended.error);
    }
    // A mismatch box replaces an append-failure box; the append failure remains in the log.
    if (!report.AllMatch()) {
        box = "The copy in " + root + " is not as its hash history records it: " + summary +
              ". See the log tab.";
    }
    return finish(box);
}

}  // namespace mt
