#pragma once
// The files of each folder that a scan found without extended attributes, each by its inode
// and change time. Every change to a file's extended attributes moves its change time, so a
// file found again with the same inode and change time still has none, and they need not be
// listed again: a rescan asks one question of each unchanged file instead of two.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/linear_probe_table.h"

namespace mt {

// A file as its inode and change time name it; inode 0 names none.
struct FileStamp {
    uint64_t inode = 0;
    int64_t changedSeconds = 0;
    uint32_t changedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamps of one folder's files without attributes, as a gather left them. Read by many
// threads at once; never changed once made.
class AttributeFreeTable {
public:
    // The stamps (those with inode 0 left out), and those of earlier whose inodes are not
    // among them. stamps stand in the order of the gather's requests.
    explicit AttributeFreeTable(const std::vector<FileStamp>& stamps,
                                const AttributeFreeTable* earlier = nullptr);
    bool Has(const FileStamp& stamp) const;
    // The same, for the request at position of a gather: a rescan mostly asks about the same
    // files in the same order, and a look in that order costs no jump through memory.
    bool Has(size_t position, const FileStamp& stamp) const;
    size_t Count() const { return slots_.Size(); }
    // Whether a table made of these stamps alone would be this one.
    bool MadeOfExactly(const std::vector<FileStamp>& stamps) const {
        return !merged_ && inOrder_ == stamps;
    }

private:
    struct IsEmptySlot {
        bool operator()(const FileStamp& slot) const { return slot.inode == 0; }
    };
    // Puts stamp in its slot; replace: over a stamp of the same inode.
    void Put(const FileStamp& stamp, bool replace);
    // The slot of inode's stamp, or the empty slot where it would go.
    size_t Find(uint64_t inode) const;

    LinearProbeTable<FileStamp, IsEmptySlot> slots_;  // by inode
    std::vector<FileStamp> inOrder_;  // the stamps of the largest gather, in its order
    bool merged_ = false;             // holds stamps of an earlier table too
};

class AttributeFreeFiles {
public:
    // A folder as its device and inode name it.
    struct Folder {
        uint64_t device = 0;
        uint64_t inode = 0;
        bool operator==(const Folder&) const = default;
    };

    // The table the last gather of folder left; null when there is none.
    std::shared_ptr<const AttributeFreeTable> Of(const Folder& folder) const;
    // Adds the stamps of the folder's files found without attributes now (those with inode 0
    // left out) to its table; a gather that looked at fewer files than the table holds keeps
    // the others. A stamp that is out of date does no harm: it no longer matches its file.
    // Forgets every folder when too many files are held.
    void Remember(const Folder& folder, const std::vector<FileStamp>& stamps);

private:
    struct FolderHash {
        size_t operator()(const Folder& f) const {
            return std::hash<uint64_t>()(f.device * 31 + f.inode);
        }
    };
    mutable std::mutex mutex_;
    std::unordered_map<Folder, std::shared_ptr<const AttributeFreeTable>, FolderHash> tables_;
    size_t held_ = 0;
};

}  // namespace mt
