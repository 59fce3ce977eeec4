#pragma once
// A blocked Bloom filter of 32-bit keys (Putze, Sanders and Singler): one 32-bit block per key,
// chosen by one hash, with three bits set in it by another, so that a look is one load and no
// member is ever missed. Sized at one block per key (rounded up to a power of two) it lets
// about 3 in 1000 non-members pass (0.30% measured at the fullest); at its largest, 1 MB, more
// pass as keys pile up (0.65% at 400,000 keys, the grams of 100,000 ids).

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MT_BLOCKED_BLOOM_AVX2 1
#endif

namespace mt {

class BlockedBloomFilter {
public:
    // 2^10 bits (128 bytes) at the least: any smaller and the size no longer matters. 2^23
    // bits (1 MB) at the most: with the grams of 100,000 ids (the bin case, a 50 MB bin)
    // 512 KB measured 9% slower, 2 MB within 2% and 4 MB 6% slower.
    static constexpr int kFewestBits = 10;
    static constexpr int kMostBits = 23;

    // A filter for about keys keys: one 32-bit block each, rounded up to a power of two and
    // clamped to the bounds above. 16 and 64 bits per key measured within 2% of 32 on the
    // bin case.
    explicit BlockedBloomFilter(size_t keys) {
        const int bits =
            std::clamp(static_cast<int>(std::bit_width(std::max<size_t>(keys, 1) * 32 - 1)),
                       kFewestBits, kMostBits);
        shift_ = 32 - (bits - 5);
        assert(shift_ >= 32 - (kMostBits - 5) && shift_ <= 32 - (kFewestBits - 5));
        blocks_.assign(size_t(1) << (bits - 5), 0);
    }

    void Add(uint32_t key) { blocks_[Block(key)] |= Bits(key); }
    // False only for a key never added.
    bool MayContain(uint32_t key) const {
        const uint32_t bits = Bits(key);
        return (blocks_[Block(key)] & bits) == bits;
    }
    size_t SizeInBytes() const { return blocks_.size() * sizeof(uint32_t); }

#ifdef MT_BLOCKED_BLOOM_AVX2
    // MayContain for the eight keys stored at keys (32 bytes, any alignment), as a mask with
    // bit i set for the key at keys + 4 * i. Only on a processor with AVX2.
    __attribute__((target("avx2"))) unsigned MayContainEight(const char* keys) const {
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i low5 = _mm256_set1_epi32(31);
        const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys));
        const __m256i block = _mm256_srl_epi32(
            _mm256_mullo_epi32(k, _mm256_set1_epi32(static_cast<int>(kBlockMultiplier))),
            _mm_cvtsi32_si128(shift_));
        const __m256i h =
            _mm256_mullo_epi32(k, _mm256_set1_epi32(static_cast<int>(kBitsMultiplier)));
        const __m256i bits = _mm256_or_si256(
            _mm256_or_si256(
                _mm256_sllv_epi32(one, _mm256_srli_epi32(h, 27)),
                _mm256_sllv_epi32(one, _mm256_and_si256(_mm256_srli_epi32(h, 22), low5))),
            _mm256_sllv_epi32(one, _mm256_and_si256(_mm256_srli_epi32(h, 17), low5)));
        const __m256i found = _mm256_i32gather_epi32(reinterpret_cast<const int*>(blocks_.data()),
                                                     block, sizeof(uint32_t));
        const __m256i hit = _mm256_cmpeq_epi32(_mm256_and_si256(found, bits), bits);
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(hit)));
    }
#endif

private:
    static constexpr uint32_t kBlockMultiplier = 0x9E3779B1u;
    static constexpr uint32_t kBitsMultiplier = 0x85EBCA77u;

    // The top bits of a multiplicative hash, as many as the blocks need.
    size_t Block(uint32_t key) const { return (key * kBlockMultiplier) >> shift_; }
    // Three bits of one block from three 5-bit fields of another hash.
    static uint32_t Bits(uint32_t key) {
        const uint32_t h = key * kBitsMultiplier;
        return (uint32_t(1) << (h >> 27)) | (uint32_t(1) << ((h >> 22) & 31)) |
               (uint32_t(1) << ((h >> 17) & 31));
    }

    int shift_ = 0;
    std::vector<uint32_t> blocks_;
};

}  // namespace mt
