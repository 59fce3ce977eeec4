#include "base/name_set.h"

#include <cstring>
#include <stdexcept>

#include "base/fetch_soon.h"

namespace mt {

namespace {
uint64_t HashOf(std::string_view name) { return std::hash<std::string_view>()(name); }
uint32_t TagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
}  // namespace

std::string_view NameSet::NameAt(uint32_t where) const {
    uint32_t length;
    std::memcpy(&length, names_.data() + where - 1, sizeof length);
    return {names_.data() + where - 1 + sizeof length, length};
}

void NameSet::Reserve(size_t count) {
    slots_.Reserve(count, [this](const Slot& slot) { return HashOf(NameAt(slot.where)); });
}

size_t NameSet::Find(std::string_view name, uint64_t hash) const {
    const uint32_t tag = TagOf(hash);
    return slots_.Find(
        hash, [&](const Slot& slot) { return slot.tag == tag && NameAt(slot.where) == name; });
}

void NameSet::Insert(std::string_view name) {
    const size_t count = slots_.Size();
    if (!slots_.Fits(count + 1)) Reserve(count + 1 > 8 ? (count + 1) * 2 : 8);
    Put(name, HashOf(name));
}

void NameSet::InsertEach(std::span<const std::string_view> names) {
    std::vector<uint64_t> hashes(names.size());
    size_t bytes = names_.size();
    for (size_t i = 0; i < names.size(); ++i) {
        hashes[i] = HashOf(names[i]);
        bytes += sizeof(uint32_t) + names[i].size();
    }
    if (!slots_.Fits(slots_.Size() + names.size())) Reserve(slots_.Size() + names.size());
    names_.reserve(bytes);
    // The slots of the names a few places ahead are fetched while this one goes in: each
    // lies anywhere in a table larger than a core's nearest caches. 8: for 100,000 names,
    // fetching none ahead measured 8% slower, 4 and 32 within noise of it.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i + kAhead < names.size()) FetchSoon(&slots_.Home(hashes[i + kAhead]));
        Put(names[i], hashes[i]);
    }
}

void NameSet::Put(std::string_view name, uint64_t hash) {
    const size_t at = Find(name, hash);
    if (slots_[at].where != 0) return;
    const uint32_t length = static_cast<uint32_t>(name.size());
    if (name.size() > UINT32_MAX || names_.size() + sizeof length + name.size() >= UINT32_MAX) {
        throw std::length_error("NameSet: more names than it can hold");
    }
    const uint32_t where = static_cast<uint32_t>(names_.size()) + 1;
    names_.resize(names_.size() + sizeof length + name.size());
    std::memcpy(names_.data() + where - 1, &length, sizeof length);
    if (!name.empty()) std::memcpy(names_.data() + where - 1 + sizeof length, name.data(), length);
    slots_.Fill(at, {TagOf(hash), where});
}

bool NameSet::Contains(std::string_view name) const {
    if (slots_.Size() == 0) return false;
    return slots_[Find(name, HashOf(name))].where != 0;
}

std::vector<bool> NameSet::ContainsEach(std::span<const std::string_view> names) const {
    std::vector<bool> found(names.size(), false);
    if (slots_.Size() == 0) return found;
    std::vector<uint64_t> hashes(names.size());
    for (size_t i = 0; i < names.size(); ++i) hashes[i] = HashOf(names[i]);
    // As in InsertEach: the slot of a name some places ahead is fetched, and the stored name
    // its slot points to a few places ahead, while this one is looked up. For 100,000 names:
    // 16 slots ahead, as 32 measured within 2% and 8 16% slower (none ahead 21% slower);
    // 8 names ahead, as 4 and 12 measured within 4%.
    constexpr size_t kSlotAhead = 16;
    constexpr size_t kNameAhead = 8;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i + kSlotAhead < names.size()) FetchSoon(&slots_.Home(hashes[i + kSlotAhead]));
        if (i + kNameAhead < names.size()) {
            const Slot& ahead = slots_.Home(hashes[i + kNameAhead]);
            if (ahead.where != 0) FetchSoon(names_.data() + ahead.where - 1);
        }
        found[i] = slots_[Find(names[i], hashes[i])].where != 0;
    }
    return found;
}

void NameSet::Clear() {
    slots_.Clear();
    names_.clear();
}

void NameSet::ForEach(const std::function<void(std::string_view)>& visit) const {
    slots_.ForEach([&](const Slot& slot) { visit(NameAt(slot.where)); });
}

}  // namespace mt
