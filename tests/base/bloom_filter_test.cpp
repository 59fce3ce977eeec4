// The two Bloom filters of the bin search: a blocked one of 4-byte grams and a one-hash one of
// whole 8-byte ids.

#include <cstdint>
#include <cstring>
#include <random>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "base/blocked_bloom_filter.h"
#include "base/one_hash_bloom_filter.h"

namespace mt {
namespace {

constexpr size_t kNonMembers = 1000000;

// Past 2^18 keys the blocked filter is at its most (1 MB), past 2^21 the one-hash filter (8 MB):
// fuller, but still missing nothing.
TEST(BloomFilterTest, NoMemberIsEverMissed) {
    for (size_t count : {size_t(1), size_t(100), size_t(10000), size_t(1) << 19, size_t(3) << 20}) {
        std::mt19937_64 random(count);
        BlockedBloomFilter blocked(count);
        OneHashBloomFilter oneHash(count);
        std::vector<uint64_t> keys(count);
        for (uint64_t& key : keys) {
            key = random();
            blocked.Add(static_cast<uint32_t>(key));
            oneHash.Add(key);
        }
        size_t missed = 0;
        for (uint64_t key : keys) {
            missed += !blocked.MayContain(static_cast<uint32_t>(key));
            missed += !oneHash.MayContain(key);
        }
        EXPECT_EQ(missed, 0u) << count << " keys";
    }
}

// Key counts that fill the rounded-up size exactly (the worst case), half of it and some way
// between; a million random non-members each.
TEST(BloomFilterTest, FewNonMembersPassWithinTheClaimedRate) {
    for (size_t count : {size_t(1) << 10, size_t(1) << 16, (size_t(1) << 16) + 1, size_t(48000)}) {
        std::mt19937_64 random(count + 1);
        BlockedBloomFilter blocked(count);
        OneHashBloomFilter oneHash(count);
        std::unordered_set<uint64_t> members;
        std::unordered_set<uint32_t> memberGrams;
        while (members.size() < count) {
            const uint64_t key = random();
            members.insert(key);
            memberGrams.insert(static_cast<uint32_t>(key));
            blocked.Add(static_cast<uint32_t>(key));
            oneHash.Add(key);
        }
        size_t blockedPassed = 0, oneHashPassed = 0, blockedAsked = 0, oneHashAsked = 0;
        for (size_t i = 0; i < kNonMembers; ++i) {
            const uint64_t key = random();
            if (!memberGrams.count(static_cast<uint32_t>(key))) {
                ++blockedAsked;
                blockedPassed += blocked.MayContain(static_cast<uint32_t>(key));
            }
            if (!members.count(key)) {
                ++oneHashAsked;
                oneHashPassed += oneHash.MayContain(key);
            }
        }
        // About 3 in 1000, and 1 in 32, at the worst; the bounds leave room above those.
        EXPECT_LT(double(blockedPassed) / double(blockedAsked), 0.006) << count << " keys";
        EXPECT_LT(double(oneHashPassed) / double(oneHashAsked), 0.036) << count << " keys";
    }
}

TEST(BloomFilterTest, SizesAreClampedAsDocumented) {
    const struct {
        size_t keys;
        size_t blockedBytes;
        size_t oneHashBytes;
    } cases[] = {
        {0, 128, 512},
        {32, 128, 512},
        {33, 256, 512},
        {128, 512, 512},
        {129, 1024, 1024},
        {size_t(1) << 18, size_t(1) << 20, size_t(1) << 20},
        {(size_t(1) << 18) + 1, size_t(1) << 20, size_t(2) << 20},
        {size_t(1) << 21, size_t(1) << 20, size_t(8) << 20},
        {size_t(1) << 26, size_t(1) << 20, size_t(8) << 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlockedBloomFilter(c.keys).SizeInBytes(), c.blockedBytes) << c.keys << " keys";
        EXPECT_EQ(OneHashBloomFilter(c.keys).SizeInBytes(), c.oneHashBytes) << c.keys << " keys";
    }
}

#ifdef MT_BLOCKED_BLOOM_AVX2
TEST(BloomFilterTest, EightKeysAtOnceAreAnsweredAsOneByOne) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(9);
    std::vector<uint32_t> keys(4000);
    BlockedBloomFilter filter(keys.size() / 4);  // crowded, so that many non-members pass too
    for (size_t i = 0; i < keys.size(); ++i) {
        keys[i] = random();
        if (i % 3 == 0) filter.Add(keys[i]);
    }
    const char* bytes = reinterpret_cast<const char*>(keys.data());
    // At every byte offset: the bin search loads its eight keys unaligned.
    for (size_t at = 0; at + 32 <= keys.size() * 4; ++at) {
        unsigned expected = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            uint32_t key;
            std::memcpy(&key, bytes + at + 4 * lane, sizeof key);
            expected |= unsigned(filter.MayContain(key)) << lane;
        }
        ASSERT_EQ(filter.MayContainEight(bytes + at), expected) << "at " << at;
    }
}
#endif

}  // namespace
}  // namespace mt
