#pragma once
// A set of names looked up exactly. The names are copied one after another into one block and
// the slots are 8 bytes each: the set of a media folder's 100,000 names takes 4 MB, and a look
// stays in it instead of following a view into some member's path. The scan asks it once for
// each entry of the folder.
//
// Threads: the const calls may run on several threads at once while nothing inserts.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "base/linear_probe_table.h"

namespace mt {

class NameSet {
public:
    // Slots for about count names, so that as many go in without the table growing.
    void Reserve(size_t count);
    void Insert(std::string_view name);
    // Inserts every name; for many names, faster than one by one.
    void InsertEach(std::span<const std::string_view> names);
    bool Contains(std::string_view name) const;
    // Whether each name is in the set; for many names, faster than one by one.
    std::vector<bool> ContainsEach(std::span<const std::string_view> names) const;
    bool Empty() const { return slots_.Size() == 0; }
    size_t Size() const { return slots_.Size(); }
    void Clear();
    // The views stay good until the next Insert or Clear.
    void ForEach(const std::function<void(std::string_view)>& visit) const;

private:
    struct Slot {
        uint32_t tag = 0;    // the upper half of the name's hash
        uint32_t where = 0;  // where the name starts in names_, plus one; 0: an empty slot
    };
    struct IsEmptySlot {
        bool operator()(const Slot& slot) const { return slot.where == 0; }
    };
    std::string_view NameAt(uint32_t where) const;
    // The slot that holds name, or the empty slot where it would go.
    size_t Find(std::string_view name, uint64_t hash) const;
    // Inserts name, whose hash is given, into a table that has slots for one more.
    void Put(std::string_view name, uint64_t hash);

    LinearProbeTable<Slot, IsEmptySlot> slots_;
    // Each name as its length (4 bytes) followed by its bytes.
    std::vector<char> names_;
};

}  // namespace mt
