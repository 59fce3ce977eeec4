/*
 * Collects one entry per copied file during a copy batch, and keeps the raw digest of those hashed
 * with xxh128. Write then appends one transfer generation to the target's hash history. To do so
 * it loads the existing history and merges the latest xxh128 of each file the earlier generations
 * record with this copy's digests. When every earlier file has an xxh128, it also adds root and
 * folder hashes computed from that merged set. Add is called for each file before Write, and Write
 * does nothing when no file was added.
 */
#include "catalogue/copy_history.h"

#include <unistd.h>

#include <map>

#include "ascmhl/directory_hashes.h"
#include "ascmhl/mhl_history.h"
#include "ascmhl/mhl_verification.h"

namespace mt {

// The buffer is zeroed and gethostname gets one byte less than its size, so the name stays
// terminated even if it is cut short; should the call fail, the history names "localhost".
std::string ThisHostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

CopyHistory::CopyHistory(FileSystem& fs, std::string target)
    : fs_(fs), target_(std::move(target)), started_(std::chrono::system_clock::now()) {}

// Each file gets one hash marked original, dated when Add runs; only xxh128 digests are also kept
// raw in digests_, since only they feed the root hash in Write.
void CopyHistory::Add(const std::string& name, uint64_t size, std::optional<TimePoint> modified,
                      HashAlgorithm algorithm, const Bytes& digest) {
    MhlFileEntry entry;
    entry.path = name;
    entry.size = size;
    entry.lastModificationDate = modified;
    entry.hashes.push_back(MhlFileHash{algorithm, DigestText(algorithm, digest),
                                       HashAction::Original, std::chrono::system_clock::now()});
    files_.push_back(std::move(entry));
    if (algorithm == HashAlgorithm::Xxh128) digests_.emplace_back(name, digest);
}

std::string ToolVersion() { return MT_VERSION; }

std::string CopyHistory::Write() {
    if (files_.empty()) return {};
    MhlHistory history(fs_, target_);
    std::string error;
    if (!history.Load(error)) return "The hash history of the copy could not be written: " + error;

    MhlGeneration generation;
    generation.creator.creationDate = started_;
    generation.creator.hostName = ThisHostName();
    generation.creator.toolName = "MacTarnwick";
    generation.creator.toolVersion = ToolVersion();
    generation.process = MhlProcess::Transfer;
    generation.ignorePatterns = DefaultIgnorePatterns();
    generation.files = files_;

    // The root hash of what the history records once this generation is in: the latest
    // xxh128 of every file the earlier generations recorded, then this copy's files.
    std::map<std::string, Bytes> latest;
    std::vector<std::pair<int, const MhlGeneration*>> earlier;
    for (const MhlGenerationFile& file : history.Generations()) {
        if (file.generation) earlier.emplace_back(file.sequenceNumber, &*file.generation);
    }
    // Becomes false once any earlier-recorded file has no xxh128 hash; a root hash would then
    // leave that file out, so no root or folder hashes are written.
    bool complete = true;
    for (const auto& [path, recorded] : LatestRecordedFiles(earlier)) {
        std::optional<Bytes> digest;
        // When a file lists several xxh128 hashes, the last one wins.
        for (const MhlFileHash& hash : recorded.hashes) {
            if (hash.algorithm == HashAlgorithm::Xxh128) {
                digest = DigestOfText(HashAlgorithm::Xxh128, hash.value);
            }
        }
        if (!digest) complete = false;
        // The empty digest is only a placeholder; it is never hashed, because complete is then
        // false.
        latest[path] = digest.value_or(Bytes());
    }
    // This copy's digests are written after the earlier ones, so a file copied again replaces its
    // older digest: "a.mov" recorded as X and copied now as Y counts as Y.
    for (const auto& [name, digest] : digests_) latest[name] = digest;
    if (complete) {
        std::vector<HashedFile> hashed;
        for (auto& [path, digest] : latest) hashed.push_back({path, digest});
        const FolderHashes folders = ComputeFolderHashes(HashAlgorithm::Xxh128, hashed);
        // If the folder hashes fail, the generation still goes in, only without root or directory
        // hashes.
        if (folders.error.empty()) {
            generation.rootHashes.push_back({HashAlgorithm::Xxh128, HexOf(folders.root.content),
                                             HexOf(folders.root.structure), started_});
            for (const FolderHash& folder : folders.folders) {
                MhlDirectoryEntry entry;
                entry.path = folder.path;
                entry.hashes.push_back({HashAlgorithm::Xxh128, HexOf(folder.content),
                                        HexOf(folder.structure), started_});
                generation.directories.push_back(std::move(entry));
            }
        }
    }
    MhlHistory::AppendResult appended = history.Append(generation);
    // Not appended is a failure; appended with an error text is only a note, and both go to the
    // log.
    if (!appended.appended) {
        return "The hash history of the copy could not be written: " + appended.error;
    }
    if (!appended.error.empty()) return "The hash history of the copy: " + appended.error;
    return {};
}

}  // namespace mt
