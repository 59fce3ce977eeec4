/*
 * Checks a folder on disk against the hashes its history recorded and builds the generation that
 * records the check. LatestRecordedFiles merges the given generations into one latest record per
 * path; ListFolderForHistory walks the disk; HashingOn turns a file system into the hashing
 * function. VerifyFolder hashes each listed file with its recorded algorithms plus the chosen one
 * and gives each file a verdict. It fills the generation with file entries, then folder and root
 * hashes for the folders whose files were all hashed.
 */
#include "ascmhl/mhl_verification.h"

#include <algorithm>
#include <set>

#include "ascmhl/directory_hashes.h"
#include "ascmhl/ignore_patterns.h"
#include "ascmhl/mhl_text.h"
#include "platform/folder_item.h"

namespace mt {

namespace {

// Whether two digest texts of one algorithm name the same digest (hex in either case).
bool SameDigest(HashAlgorithm algorithm, std::string_view a, std::string_view b) {
    // Both texts are parsed into digest bytes, so hex case does not matter; text that fails to
    // parse never matches.
    auto first = DigestOfText(algorithm, a);
    auto second = DigestOfText(algorithm, b);
    return first && second && *first == *second;
}

std::vector<std::string> FoldersAbove(const std::string& path) {
    std::vector<std::string> above;
    // "a/b/c" gives {"a/b", "a"}; the root "" is not included, and callers add it themselves.
    for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        above.push_back(path.substr(0, slash));
        if (slash == 0) break;
    }
    return above;
}

}  // namespace

std::map<std::string, RecordedFile> LatestRecordedFiles(
    const std::vector<std::pair<int, const MhlGeneration*>>& generations) {
    std::map<std::string, RecordedFile> recorded;
    // Later pairs in the list override earlier ones, so the list must be in sequence order for the
    // result to hold the latest hashes.
    for (const auto& [number, generation] : generations) {
        for (const MhlFileEntry& entry : generation->files) {
            RecordedFile& file = recorded[entry.path];
            file.path = entry.path;
            file.sequenceNumber = number;
            // A generation that omits the size keeps the size from an earlier one.
            if (entry.size) file.size = entry.size;
            for (const MhlFileHash& hash : entry.hashes) {
                // A failed check never replaces the hash that was kept as the reference.
                if (hash.action == HashAction::Failed) continue;
                auto same = std::find_if(
                    file.hashes.begin(), file.hashes.end(),
                    [&](const MhlFileHash& h) { return h.algorithm == hash.algorithm; });
                if (same != file.hashes.end())
                    *same = hash;
                else
                    file.hashes.push_back(hash);
            }
        }
    }
    return recorded;
}

FolderListing ListFolderForHistory(FileSystem& fs, const std::string& root,
                                   const std::vector<std::string>& patterns) {
    FolderListing listing;
    // Folders still to list: their disk path and their text path from the root.
    std::vector<std::pair<std::string, std::string>> pending = {{root, ""}};
    while (!pending.empty()) {
        auto [folder, relative] = std::move(pending.back());
        pending.pop_back();
        for (const DirEntry& entry : fs.List(folder)) {
            const std::string text = MhlPathText(entry.name);
            const std::string path = relative.empty() ? text : relative + "/" + text;
            // The history folder is skipped only at the top level; a folder of that name deeper
            // down is listed.
            if (relative.empty() && entry.isFolder && text == kHistoryFolderName) continue;
            // Ignore patterns are applied before the symlink test, so an ignored symlink is not
            // reported as skipped, and an ignored folder is never entered.
            if (IsIgnored(path, entry.isFolder, patterns)) continue;
            const std::string diskPath = JoinPath(folder, entry.name);
            // Symlinks are reported but neither followed nor hashed.
            if (entry.isSymlink) {
                listing.skipped.push_back(path);
                continue;
            }
            const FileInfo info = fs.Stat(diskPath);
            DiskEntry found{path, diskPath, info.size, info.created, std::nullopt};
            if (entry.isFolder) {
                listing.folders.push_back(found);
                pending.emplace_back(diskPath, path);
            } else {
                listing.files.push_back(found);
            }
        }
    }
    const auto inWalkOrder = [](const DiskEntry& a, const DiskEntry& b) {
        return WalkOrderBefore(a.path, b.path);
    };
    std::sort(listing.files.begin(), listing.files.end(), inWalkOrder);
    std::sort(listing.folders.begin(), listing.folders.end(), inWalkOrder);
    return listing;
}

FileHashing HashingOn(FileSystem& fs) {
    // The returned function holds fs by reference, so fs must outlive it.
    return [&fs](const DiskEntry& file, const std::vector<HashAlgorithm>& algorithms,
                 std::string& error) -> std::optional<std::vector<Bytes>> {
        FileError failure;
        auto digests = HashFile(fs, file.diskPath, algorithms, &failure);
        if (!digests) error = failure.message;
        return digests;
    };
}

size_t VerificationReport::Count(FileVerdict verdict) const {
    return static_cast<size_t>(std::count_if(
        files.begin(), files.end(), [&](const FileCheck& f) { return f.verdict == verdict; }));
}

bool VerificationReport::AllMatch() const {
    // New and Unchecked files do not count against a full match.
    return Count(FileVerdict::Changed) == 0 && Count(FileVerdict::Missing) == 0 &&
           Count(FileVerdict::Unreadable) == 0;
}

VerificationReport VerifyFolder(const std::map<std::string, RecordedFile>& recorded,
                                const FolderListing& onDisk, const FileHashing& hashing,
                                const VerifyOptions& options) {
    VerificationReport report;
    MhlGeneration& generation = report.generation;
    generation.creator = options.creator;
    generation.process = options.process;
    generation.ignorePatterns = options.ignorePatterns;
    // Every hash this run records is dated with the creator's creation date.
    const TimePoint now = options.creator.creationDate;

    std::vector<HashedFile> hashed;
    std::set<std::string> unfinished;  // folders that hold a file that could not be hashed
    std::set<std::string> seen;
    for (const DiskEntry& file : onDisk.files) {
        seen.insert(file.path);
        FileCheck& check = report.files.emplace_back();
        check.path = file.path;
        auto known = recorded.find(file.path);
        std::vector<HashAlgorithm> algorithms;
        if (known != recorded.end()) {
            for (const MhlFileHash& hash : known->second.hashes) {
                // Only algorithms that can be computed are rechecked; check.recorded[i] stays
                // aligned with algorithms[i].
                if (!CanCompute(hash.algorithm)) continue;
                check.recorded.push_back(hash);
                algorithms.push_back(hash.algorithm);
            }
        }
        const size_t checkedCount = algorithms.size();
        const bool extra =
            std::find(algorithms.begin(), algorithms.end(), options.algorithm) == algorithms.end();
        // Example: recorded md5 and xxh64 with options.algorithm sha1 gives [md5, xxh64, sha1],
        // checkedCount 2 and extra true; with xxh64 chosen, nothing is added.
        if (extra) algorithms.push_back(options.algorithm);

        std::string error;
        auto digests = hashing(file, algorithms, error);
        // A file that could not be hashed gets no entry in the generation, and every folder above
        // it, the root included, is marked unfinished.
        if (!digests || digests->size() != algorithms.size()) {
            check.verdict = FileVerdict::Unreadable;
            check.message = error;
            check.recorded.clear();
            for (const std::string& folder : FoldersAbove(file.path)) unfinished.insert(folder);
            unfinished.insert("");
            continue;
        }
        bool changed = false;
        for (size_t i = 0; i < checkedCount; ++i) {
            MhlFileHash found{algorithms[i], DigestText(algorithms[i], (*digests)[i]), {}, now};
            found.action = SameDigest(algorithms[i], found.value, check.recorded[i].value)
                               ? HashAction::Verified
                               : HashAction::Failed;
            changed = changed || found.action == HashAction::Failed;
            check.found.push_back(found);
        }
        if (known == recorded.end())
            check.verdict = FileVerdict::New;
        else if (checkedCount == 0)
            check.verdict = FileVerdict::Unchecked;
        else
            check.verdict = changed ? FileVerdict::Changed : FileVerdict::Matches;

        MhlFileEntry& entry = generation.files.emplace_back();
        entry.path = file.path;
        entry.size = file.size;
        entry.creationDate = file.creationDate;
        entry.lastModificationDate = file.lastModificationDate;
        entry.hashes = check.found;
        // A changed file's first hash in a new algorithm would become the reference for what
        // may be damage; it is left out, though the folder hashes are made of it.
        if (extra && !changed) {
            entry.hashes.push_back({options.algorithm,
                                    DigestText(options.algorithm, digests->back()),
                                    HashAction::Original, now});
        }
        const size_t folderDigest =
            std::find(algorithms.begin(), algorithms.end(), options.algorithm) - algorithms.begin();
        hashed.push_back({file.path, (*digests)[folderDigest]});
    }
    for (const auto& [path, file] : recorded) {
        // A recorded path that is not among the listed files is Missing, including one that is now
        // ignored or a symlink.
        if (seen.count(path)) continue;
        FileCheck& check = report.files.emplace_back();
        check.path = path;
        check.verdict = FileVerdict::Missing;
        check.recorded = file.hashes;
    }
    // Missing entries were appended at the end; the stable sort puts them into walk order among
    // the rest.
    std::stable_sort(
        report.files.begin(), report.files.end(),
        [](const FileCheck& a, const FileCheck& b) { return WalkOrderBefore(a.path, b.path); });

    // File entries and verdicts are kept even when the algorithm cannot hash folders; only folder
    // and root hashes are left out.
    if (!CanHashFolders(options.algorithm)) return report;
    std::vector<std::string> folders;
    for (const DiskEntry& folder : onDisk.folders) folders.push_back(folder.path);
    const FolderHashes hashes = ComputeFolderHashes(options.algorithm, hashed, folders);
    // When folder hashing fails, the generation gets neither directory nor root hashes.
    if (!hashes.error.empty()) return report;
    std::map<std::string_view, const DiskEntry*> listedFolders;
    for (const DiskEntry& folder : onDisk.folders) listedFolders[folder.path] = &folder;
    for (const FolderHash& folder : hashes.folders) {
        // A folder holding an unreadable file would get a hash that leaves that file out, so it
        // gets none.
        if (unfinished.count(folder.path)) continue;
        MhlDirectoryEntry& entry = generation.directories.emplace_back();
        entry.path = folder.path;
        auto listed = listedFolders.find(folder.path);
        // Dates come only from folders the listing holds.
        if (listed != listedFolders.end()) {
            entry.creationDate = listed->second->creationDate;
            entry.lastModificationDate = listed->second->lastModificationDate;
        }
        entry.hashes.push_back(
            {options.algorithm, HexOf(folder.content), HexOf(folder.structure), now});
    }
    // Any unreadable file marks the root unfinished, so the root hash is written only when every
    // file was hashed.
    if (!unfinished.count("")) {
        generation.rootHashes.push_back(
            {options.algorithm, HexOf(hashes.root.content), HexOf(hashes.root.structure), now});
    }
    return report;
}

}  // namespace mt
