#pragma once
// What a bin search holds of its needles of 8 bytes (the mob ids), made once before the bin is
// read: a number for each distinct needle, and the two filters that let almost every position
// of the bin go after one look.

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/blocked_bloom_filter.h"
#include "base/fetch_soon.h"
#include "base/linear_probe_table.h"
#include "base/one_hash_bloom_filter.h"

namespace mt {

// The distinct words (8-byte needles) in a linear-probing table of the words themselves. A
// word's number is its slot, so that one look finds the word and its number together; the
// word 0, which marks an empty slot, has the number after the table's slots.
class WordIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // An index for at most most distinct words.
    explicit WordIndex(size_t most)
        : table_(most), shift_(64 - std::countr_zero(table_.SlotCount())) {
        assert(shift_ > 0 && shift_ < 64);
        assert(table_.SlotCount() < kNone);
    }

    // The number of word, given it now when it is new.
    uint32_t Add(uint64_t word) {
        if (word == 0) {
            hasZero_ = true;
            return ZeroNumber();
        }
        const size_t at = Slot(word);
        if (table_[at] == 0) table_.Fill(at, word);
        return static_cast<uint32_t>(at);
    }
    // The number of word, or kNone when it was never added.
    uint32_t Find(uint64_t word) const {
        if (word == 0) return hasZero_ ? ZeroNumber() : kNone;
        const size_t at = Slot(word);
        return table_[at] == 0 ? kNone : static_cast<uint32_t>(at);
    }
    // Brings the slot where Find(word) starts towards the cache.
    void Prefetch(uint64_t word) const { FetchSoon(&table_.Home(Hash(word))); }
    // How many distinct words there are, and the bound of their numbers.
    size_t count() const { return table_.Size() + hasZero_; }
    size_t numbers() const { return table_.SlotCount() + 1; }

private:
    struct IsZero {
        bool operator()(uint64_t slot) const { return slot == 0; }
    };
    static constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    // At most four slots in five taken: a look rarely goes on past one cache line. One in two
    // and nine in ten measured within 1% of it on the bin case (100,000 ids, a 50 MB bin).
    using Table = LinearProbeTable<uint64_t, IsZero, 80>;

    // The top bits of a multiplicative hash, as many as the table has slots for.
    uint64_t Hash(uint64_t word) const { return (word * kMultiplier) >> shift_; }
    size_t Slot(uint64_t word) const {
        return table_.Find(Hash(word), [word](uint64_t slot) { return slot == word; });
    }
    uint32_t ZeroNumber() const { return static_cast<uint32_t>(table_.SlotCount()); }

    Table table_;
    int shift_ = 0;
    bool hasZero_ = false;
};

// The filters of a word search, made from the needles' words, so that they can be made on
// another thread while the index of the same words is.
struct WordFilters {
    BlockedBloomFilter grams;   // the four 4-byte grams at offsets 0 to 3 of every word
    OneHashBloomFilter wholes;  // the whole words
};

WordFilters FiltersOf(std::span<const uint64_t> words);

}  // namespace mt
