#include "platform/linux/attribute_free_files.h"

#include <algorithm>

namespace mt {

namespace {
// At most this many files are remembered over all folders (about 75 bytes each).
constexpr size_t kMostHeld = size_t(4) << 20;
constexpr uint64_t kInodeMultiplier = 0x9E3779B97F4A7C15ull;
}  // namespace

AttributeFreeTable::AttributeFreeTable(const std::vector<FileStamp>& stamps,
                                       const AttributeFreeTable* earlier) {
    size_t most = earlier ? earlier->count_ : 0;
    for (const FileStamp& stamp : stamps) most += stamp.inode != 0;
    size_t size = 16;
    while (size < most * 2) size *= 2;
    slots_.resize(size);
    for (const FileStamp& stamp : stamps) {
        if (stamp.inode != 0) Put(stamp, true);
    }
    if (earlier) {
        for (const FileStamp& stamp : earlier->slots_) {
            if (stamp.inode != 0) Put(stamp, false);
        }
    }
    inOrder_ = earlier ? earlier->inOrder_ : stamps;
    merged_ = earlier != nullptr;
}

void AttributeFreeTable::Put(const FileStamp& stamp, bool replace) {
    size_t slot = Slot(stamp.inode);
    while (slots_[slot].inode != 0 && slots_[slot].inode != stamp.inode) {
        slot = (slot + 1) & (slots_.size() - 1);
    }
    if (slots_[slot].inode == 0) {
        ++count_;
    } else if (!replace) {
        return;
    }
    slots_[slot] = stamp;
}

size_t AttributeFreeTable::Slot(uint64_t inode) const {
    return static_cast<size_t>((inode * kInodeMultiplier) >> 32) & (slots_.size() - 1);
}

bool AttributeFreeTable::Has(const FileStamp& stamp) const {
    if (stamp.inode == 0) return false;
    for (size_t slot = Slot(stamp.inode);; slot = (slot + 1) & (slots_.size() - 1)) {
        if (slots_[slot].inode == stamp.inode) return slots_[slot] == stamp;
        if (slots_[slot].inode == 0) return false;
    }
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
