#include "platform/linux/attribute_free_files.h"

#include <algorithm>

namespace mt {

namespace {
// At most this many files are remembered over all folders (about 75 bytes each). A bound on
// memory, not measured for speed: some 300 MB, four times the million files of the bench's
// largest case, so that only an unusual number of folders reaches it.
constexpr size_t kMostHeld = size_t(4) << 20;
constexpr uint64_t kInodeMultiplier = 0x9E3779B97F4A7C15ull;
}  // namespace

AttributeFreeTable::AttributeFreeTable(const std::vector<FileStamp>& stamps,
                                       const AttributeFreeTable* earlier) {
    size_t most = earlier ? earlier->Count() : 0;
    for (const FileStamp& stamp : stamps) most += stamp.inode != 0;
    slots_ = LinearProbeTable<FileStamp, IsEmptySlot>(most);
    for (const FileStamp& stamp : stamps) {
        if (stamp.inode != 0) Put(stamp, true);
    }
    if (earlier) earlier->slots_.ForEach([this](const FileStamp& stamp) { Put(stamp, false); });
    inOrder_ = earlier ? earlier->inOrder_ : stamps;
    merged_ = earlier != nullptr;
}

void AttributeFreeTable::Put(const FileStamp& stamp, bool replace) {
    const size_t at = Find(stamp.inode);
    if (slots_[at].inode == 0) {
        slots_.Fill(at, stamp);
    } else if (replace) {
        slots_.Replace(at, stamp);
    }
}

size_t AttributeFreeTable::Find(uint64_t inode) const {
    return slots_.Find((inode * kInodeMultiplier) >> 32,
                       [inode](const FileStamp& slot) { return slot.inode == inode; });
}

bool AttributeFreeTable::Has(const FileStamp& stamp) const {
    if (stamp.inode == 0) return false;
    return slots_[Find(stamp.inode)] == stamp;  // an empty slot's inode 0 is not stamp's
}

bool AttributeFreeTable::Has(size_t position, const FileStamp& stamp) const {
    if (position < inOrder_.size() && stamp.inode != 0 && inOrder_[position].inode == stamp.inode) {
        return inOrder_[position] == stamp;
    }
    return Has(stamp);
}

std::shared_ptr<const AttributeFreeTable> AttributeFreeFiles::Of(const Folder& folder) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = tables_.find(folder);
    return it == tables_.end() ? nullptr : it->second;
}

void AttributeFreeFiles::Remember(const Folder& folder, const std::vector<FileStamp>& stamps) {
    size_t found = 0;
    for (const FileStamp& stamp : stamps) found += stamp.inode != 0;
    std::shared_ptr<const AttributeFreeTable> earlier = Of(folder);
    // A gather that found no file without attributes, or every file as the last one did,
    // has nothing new to keep.
    if (earlier && (found == 0 || earlier->MadeOfExactly(stamps))) return;
    if (earlier && found >= earlier->Count()) earlier.reset();
    if (!earlier && found == 0) return;
    auto table = std::make_shared<const AttributeFreeTable>(stamps, earlier.get());
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_ + table->Count() > kMostHeld) {
        tables_.clear();
        held_ = 0;
    }
    auto& slot = tables_[folder];
    if (slot) held_ -= std::min(held_, slot->Count());
    held_ += table->Count();
    slot = std::move(table);
}

}  // namespace mt
