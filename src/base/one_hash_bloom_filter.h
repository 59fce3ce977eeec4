#pragma once
// A Bloom filter of 64-bit keys with one hash function: a bit set indexed by a multiplicative
// hash, so a look is one load and no member is ever missed. At 32 to 64 bits per key it lets
// at most about 1 in 32 non-members pass (3.07% measured at the fullest); at its largest,
// 8 MB, more pass as keys pile up.

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/fetch_soon.h"

namespace mt {

class OneHashBloomFilter {
public:
    // 2^12 bits (512 bytes) at the least: any smaller and the size no longer matters. 2^26
    // bits (8 MB) at the most, reached past 2 million keys: not measured; it stays below what
    // a table of as many 8-byte ids takes.
    static constexpr int kFewestBits = 12;
    static constexpr int kMostBits = 26;

    // A filter for about keys keys: 32 bits each, rounded up to a power of two and clamped to
    // the bounds above. In the bin search 16 and 64 bits per key measured within 2% of 32 on
    // the bin case (100,000 ids, a 50 MB bin).
    explicit OneHashBloomFilter(size_t keys) {
        const int bits =
            std::clamp(static_cast<int>(std::bit_width(std::max<size_t>(keys, 1) * 32 - 1)),
                       kFewestBits, kMostBits);
        shift_ = 64 - bits;
        assert(shift_ >= 64 - kMostBits && shift_ <= 64 - kFewestBits);
        words_.assign((size_t(1) << bits) / 64, 0);
    }

    void Add(uint64_t key) {
        const uint64_t bit = Bit(key);
        words_[bit >> 6] |= uint64_t(1) << (bit & 63);
    }
    // False only for a key never added.
    bool MayContain(uint64_t key) const {
        const uint64_t bit = Bit(key);
        return (words_[bit >> 6] >> (bit & 63)) & 1;
    }
    // Brings the word that MayContain(key) reads towards the cache.
    void Prefetch(uint64_t key) const { FetchSoon(&words_[Bit(key) >> 6]); }
    size_t SizeInBytes() const { return words_.size() * sizeof(uint64_t); }

private:
    static constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

    // The top bits of a multiplicative hash, as many as the bit set needs.
    uint64_t Bit(uint64_t key) const { return (key * kMultiplier) >> shift_; }

    int shift_ = 0;
    std::vector<uint64_t> words_;
};

}  // namespace mt
