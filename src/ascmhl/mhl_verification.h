#pragma once
// Checking a folder against its history: which recorded files still match, which changed or
// are gone, which are new; and the generation that records the check.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ascmhl/content_hasher.h"
#include "ascmhl/ignore_patterns.h"
#include "ascmhl/mhl_generation.h"
#include "platform/file_system.h"

namespace mt {

// What the history holds of one file: for each algorithm the value of the latest generation
// that records it as original or verified. A failed value is what one check found, not what
// the file should be, so it never becomes the reference.
struct RecordedFile {
    std::string path;
    std::optional<uint64_t> size;  // of the latest generation that records the file
    std::vector<MhlFileHash> hashes;
    int sequenceNumber = 0;  // the latest generation that records the file
};

// The recorded files of generations given in their order (sequence number, generation), by
// path.
std::map<std::string, RecordedFile> LatestRecordedFiles(
    const std::vector<std::pair<int, const MhlGeneration*>>& generations);

// A file or folder found under the root.
struct DiskEntry {
    std::string path;      // from the root, "/" between names, as MhlPathText gives it
    std::string diskPath;  // the path to open, the names' bytes as they are
    uint64_t size = 0;
    std::optional<TimePoint> creationDate;
    std::optional<TimePoint> lastModificationDate;  // the file system seam does not give it
};

struct FolderListing {
    std::vector<DiskEntry> files;      // in walk order
    std::vector<DiskEntry> folders;    // every folder below the root, in walk order
    std::vector<std::string> skipped;  // symbolic links, which are neither followed nor hashed
};

// Every regular file and folder below root that patterns do not leave out, the history
// folder never among them.
FolderListing ListFolderForHistory(FileSystem& fs, const std::string& root,
                                   const std::vector<std::string>& patterns);

enum class FileVerdict {
    Matches,     // every recorded algorithm we compute gives the recorded value
    Changed,     // one of them does not
    Missing,     // recorded, not on disk
    New,         // on disk, never recorded
    Unreadable,  // on disk, but could not be read
    Unchecked,   // recorded only in algorithms that are not computed here (md5, sha1)
};

struct FileCheck {
    std::string path;
    FileVerdict verdict = FileVerdict::Matches;
    std::vector<MhlFileHash> recorded;  // the reference values compared
    std::vector<MhlFileHash> found;     // what the file gives now, in the same algorithms
    std::string message;                // why it could not be read
};

// Hashes a file with the algorithms, giving their raw digests in order; nullopt with why.
using FileHashing = std::function<std::optional<std::vector<Bytes>>(
    const DiskEntry& file, const std::vector<HashAlgorithm>& algorithms, std::string& error)>;
// Hashing through fs, by each entry's diskPath.
FileHashing HashingOn(FileSystem& fs);

struct VerifyOptions {
    MhlCreatorInfo creator;  // its creation date dates every hash too
    MhlProcess process = MhlProcess::InPlace;
    HashAlgorithm algorithm = HashAlgorithm::Xxh64;  // for new files and the folder hashes
    // Written into the generation; the listing given should have left out what they match.
    std::vector<std::string> ignorePatterns = DefaultIgnorePatterns();
};

struct VerificationReport {
    std::vector<FileCheck> files;  // in walk order, the missing ones among them
    // The generation that records the check: each file found now with its hashes
    // (verified, failed or original), the folders' and root's hashes of what is on disk.
    MhlGeneration generation;

    size_t Count(FileVerdict verdict) const;
    // No file changed, missing or unreadable.
    bool AllMatch() const;
};

// Checks the files listed on disk against recorded, hashing each file once in every
// algorithm it needs: the recorded ones that are computed here, and options.algorithm.
// Missing and unreadable files get no entry in the generation, and a folder holding an
// unreadable file (and every folder above it) gets no folder hash, since it could not be
// made of what is there.
VerificationReport VerifyFolder(const std::map<std::string, RecordedFile>& recorded,
                                const FolderListing& onDisk, const FileHashing& hashing,
                                const VerifyOptions& options);

}  // namespace mt
