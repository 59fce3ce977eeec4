/*
 * Keeps a set of string views in one open-addressed table whose size is a power of two, probing
 * linearly from the hash's low bits; a slot with null data is empty. Insert grows the table so it
 * stays at most half full, which lets Find always stop at the name or an empty slot.
 */
#include "platform/name_set.h"

#include <cstring>

namespace mt {

namespace {
uint64_t HashOf(std::string_view name) { return std::hash<std::string_view>()(name); }
}  // namespace

void NameSet::Reserve(size_t count) {
    size_t size = 16;
    while (size < count * 2) size *= 2;
    if (size <= slots_.size()) return;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    for (const Slot& slot : old) {
        if (slot.data) slots_[Find({slot.data, slot.size}, slot.hash)] = slot;
    }
}

size_t NameSet::Find(std::string_view name, uint64_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (!slot.data) return at;
        if (slot.hash == hash && slot.size == name.size() &&
            std::memcmp(slot.data, name.data(), name.size()) == 0) {
            return at;
        }
    }
}

void NameSet::Insert(std::string_view name) {
    // With no table, the first Insert reserves for 8 names, which gives 16 slots; the ninth name
    // finds 18 > 16 and reserves for 18, which doubles 16 up to 64.
    if ((count_ + 1) * 2 > slots_.size()) Reserve(count_ + 1 > 8 ? (count_ + 1) * 2 : 8);
    const uint64_t hash = HashOf(name);
    Slot& slot = slots_[Find(name, hash)];
    if (slot.data) return;
    // An empty name still needs a place to point at.
    slot = {hash, name.data() ? name.data() : "", name.size()};
    ++count_;
}

bool NameSet::Contains(std::string_view name) const {
    // Needed before Find: an empty table, as after Clear, has no slot to mask into.
    if (count_ == 0) return false;
    return slots_[Find(name, HashOf(name))].data != nullptr;
}

void NameSet::Clear() {
    slots_.clear();
    count_ = 0;
}

void NameSet::ForEach(const std::function<void(std::string_view)>& visit) const {
    for (const Slot& slot : slots_) {
        if (slot.data) visit({slot.data, slot.size});
    }
}

}  // namespace mt
