#pragma once
// An open-addressing hash table with linear probing: a power-of-two array of slots, each empty
// or holding one entry, where an entry lies at its home slot (its hash's low bits) or after it,
// with no empty slot between. The caller owns the meaning of a slot: it says which slots are
// empty, when a slot matches what is looked for, and hashes the entries anew when the table
// grows. The table keeps the load under its bound, so that every probe ends.

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mt {

// Slot: a value-initialised Slot is empty. IsEmpty: a stateless test of a slot.
// kMostPercentFull: entries are at most this share of the slots.
template <class Slot, class IsEmpty, size_t kMostPercentFull = 50>
class LinearProbeTable {
    static_assert(kMostPercentFull > 0 && kMostPercentFull < 100,
                  "a full table would leave a probe no empty slot to end at");

public:
    static constexpr size_t kFewestSlots = 16;

    // The slots that hold entries within the load bound: a power of two, at least kFewestSlots.
    static size_t SlotsFor(size_t entries) {
        size_t slots = kFewestSlots;
        while (!Holds(entries, slots)) slots *= 2;
        return slots;
    }

    // No slots: Reserve before the first Find.
    LinearProbeTable() = default;
    // Slots for entries.
    explicit LinearProbeTable(size_t entries) : slots_(SlotsFor(entries)) {}

    size_t SlotCount() const { return slots_.size(); }
    size_t Size() const { return size_; }
    // Whether entries fit within the load bound as the table is now.
    bool Fits(size_t entries) const { return Holds(entries, slots_.size()); }

    // The slot at or after hash's home that matches(slot), or the first empty one there, which
    // ends the probe: where an entry that matches would go. The table must have slots.
    template <class Matches>
    size_t Find(uint64_t hash, Matches&& matches) const {
        assert(!slots_.empty());
        const size_t mask = Mask();
        size_t at = static_cast<size_t>(hash) & mask;
        for ([[maybe_unused]] size_t looked = 0;; at = (at + 1) & mask) {
            assert(++looked <= slots_.size() && "the load bound leaves an empty slot");
            const Slot& slot = slots_[at];
            if (IsEmpty()(slot) || matches(slot)) return at;
        }
    }

    // The home slot of hash, for code that fetches it into the cache ahead of a Find.
    const Slot& Home(uint64_t hash) const { return slots_[static_cast<size_t>(hash) & Mask()]; }
    const Slot& operator[](size_t at) const { return slots_[at]; }

    // Puts entry into the empty slot at, which a Find gave; there must be room for one more.
    void Fill(size_t at, const Slot& entry) {
        assert(IsEmpty()(slots_[at]) && !IsEmpty()(entry));
        assert(Fits(size_ + 1));
        slots_[at] = entry;
        ++size_;
    }
    // Puts entry over the one at, which matched it.
    void Replace(size_t at, const Slot& entry) {
        assert(!IsEmpty()(slots_[at]) && !IsEmpty()(entry));
        slots_[at] = entry;
    }

    // Makes the table large enough for entries, each entry moved to the first empty slot from
    // the home of hashOf(entry); nothing happens where it is large enough already.
    template <class HashOf>
    void Reserve(size_t entries, HashOf&& hashOf) {
        const size_t wanted = SlotsFor(entries);
        if (wanted <= slots_.size()) return;
        std::vector<Slot> old(wanted);
        old.swap(slots_);
        const auto none = [](const Slot&) { return false; };
        for (const Slot& entry : old) {
            if (!IsEmpty()(entry)) slots_[Find(hashOf(entry), none)] = entry;
        }
    }

    // Every entry, in the order of the slots.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (const Slot& slot : slots_) {
            if (!IsEmpty()(slot)) visit(slot);
        }
    }

    // No entries and no slots.
    void Clear() {
        slots_.clear();
        size_ = 0;
    }

private:
    static bool Holds(size_t entries, size_t slots) {
        return entries * 100 <= slots * kMostPercentFull;
    }
    size_t Mask() const {
        assert(std::has_single_bit(slots_.size()));
        return slots_.size() - 1;
    }

    std::vector<Slot> slots_;
    size_t size_ = 0;
};

}  // namespace mt
