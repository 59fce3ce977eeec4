#pragma once
// The hash history a copy leaves in its target folder: one new generation in "ascmhl" (process
// transfer) that records each file copied with the hash of its source bytes, and the root
// hash of what the history then records, so that another tool, or a later verify, can prove
// the copy byte for byte.

#include <optional>
#include <string>
#include <vector>

#include "ascmhl/mhl_generation.h"
#include "platform/file_system.h"

namespace mt {

class CopyHistory {
public:
    // target: the folder copied into, the root of its history.
    CopyHistory(FileSystem& fs, std::string target);
    // A file copied into the target under name, with its size, modification date and the
    // raw digest of its source bytes.
    void Add(const std::string& name, uint64_t size, std::optional<TimePoint> modified,
             HashAlgorithm algorithm, const Bytes& digest);
    bool Empty() const { return files_.empty(); }
    // Writes the generation; empty when written (or nothing was copied), else why not, for
    // the log.
    std::string Write();

private:
    FileSystem& fs_;
    std::string target_;
    std::vector<MhlFileEntry> files_;
    std::vector<std::pair<std::string, Bytes>> digests_;  // name, raw digest (xxh128)
    TimePoint started_;
};

// The host name of this machine, and this program's version, for the histories it writes.
std::string ThisHostName();
std::string ToolVersion();

}  // namespace mt
