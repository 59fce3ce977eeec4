// The linear-probing table that the name set, the bin's word index and the attribute-free
// table are built on.

#include "base/linear_probe_table.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace mt {
namespace {

// A slot equal to 0 counts as empty, so the keys start at 1.
struct IsZero {
    bool operator()(uint64_t slot) const { return slot == 0; }
};
using Table = LinearProbeTable<uint64_t, IsZero>;

// Puts key in table unless it is there, growing the table as a user does.
void Insert(Table& table, uint64_t key, const std::function<uint64_t(uint64_t)>& hashOf) {
    // Grows before probing, so that Find always has an empty slot to end on; Find gives the slot
    // holding key or the first empty slot of its run, and Fill only runs in the empty case, so a
    // repeat insert leaves Size unchanged.
    if (!table.Fits(table.Size() + 1)) table.Reserve(table.Size() + 1, hashOf);
    const size_t at = table.Find(hashOf(key), [key](uint64_t slot) { return slot == key; });
    if (table[at] == 0) table.Fill(at, key);
}

bool Contains(const Table& table, uint64_t key, const std::function<uint64_t(uint64_t)>& hashOf) {
    // A table that has never grown has no slots to probe.
    if (table.SlotCount() == 0) return false;
    return table[table.Find(hashOf(key), [key](uint64_t slot) { return slot == key; })] == key;
}

// Hashes that send many keys to one home make long runs, some of which wrap past the last slot.
TEST(LinearProbeTableTest, HoldsWhatWentInThroughGrowthWhateverTheHashes) {
    const struct {
        const char* name;
        std::function<uint64_t(uint64_t)> hashOf;
    } hashes[] = {
        {"spread", [](uint64_t key) { return key * 0x9E3779B97F4A7C15ull >> 20; }},
        {"all at one home", [](uint64_t) { return uint64_t(5); }},
        {"all at the last slot", [](uint64_t) { return ~uint64_t(0); }},
        {"runs of eight", [](uint64_t key) { return key / 8; }},
    };
    for (const auto& hash : hashes) {
        // 8 and 9 keys fall on either side of the step from 16 to 32 slots at the default 50%
        // load.
        for (uint64_t count : {0, 1, 8, 9, 300}) {
            Table table;
            for (uint64_t key = 1; key <= count; ++key) Insert(table, key, hash.hashOf);
            for (uint64_t key = 1; key <= count; ++key) Insert(table, key, hash.hashOf);  // twice
            EXPECT_EQ(table.Size(), count) << hash.name;
            std::set<uint64_t> visited;
            table.ForEach([&](uint64_t key) { visited.insert(key); });
            EXPECT_EQ(visited.size(), count) << hash.name;
            // Keys up to 20 past count must all be absent.
            for (uint64_t key = 1; key <= count + 20; ++key) {
                EXPECT_EQ(Contains(table, key, hash.hashOf), key <= count)
                    << hash.name << ", " << count << " keys, key " << key;
            }
            // After growth, the load bound holds for the current size.
            EXPECT_TRUE(table.SlotCount() == 0 || table.Fits(table.Size())) << hash.name;
        }
    }
}

// SlotsFor gives at least 16 slots, rounded up to a power of two large enough for the load: 9
// entries at 50% need 18, so 32; at 80%, 12 entries need 15 (so 16) and 13 need 16.25 (so 32);
// 1639 entries need 2048.75, so 4096.
TEST(LinearProbeTableTest, SlotsArePowersOfTwoWithinTheLoadBound) {
    const struct {
        size_t entries;
        size_t halfFull;    // at most 50% taken
        size_t fourInFive;  // at most 80% taken
    } cases[] = {
        {0, 16, 16},        {8, 16, 16},        {9, 32, 16},
        {12, 32, 16},       {13, 32, 32},       {1000, 2048, 2048},
        {1024, 2048, 2048}, {1025, 4096, 2048}, {1639, 4096, 4096},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Table::SlotsFor(c.entries), c.halfFull) << c.entries;
        EXPECT_EQ((LinearProbeTable<uint64_t, IsZero, 80>::SlotsFor(c.entries)), c.fourInFive)
            << c.entries;
        EXPECT_EQ(Table(c.entries).SlotCount(), c.halfFull) << c.entries;
    }
}

TEST(LinearProbeTableTest, ReplaceKeepsTheSlotAndClearEmptiesTheTable) {
    struct Entry {
        uint64_t key = 0;
        int value = 0;
    };
    struct NoKey {
        bool operator()(const Entry& e) const { return e.key == 0; }
    };
    // Three entries need 16 slots.
    LinearProbeTable<Entry, NoKey> table(3);
    // The key is its own hash.
    auto find = [&table](uint64_t key) {
        return table.Find(key, [key](const Entry& e) { return e.key == key; });
    };
    table.Fill(find(7), {7, 1});
    // 23 mod 16 is 7, so 23 probes past 7 into the next slot.
    table.Fill(find(23), {23, 2});  // the same home as 7 in 16 slots
    // Replace overwrites the found slot in place and leaves Size unchanged.
    table.Replace(find(23), {23, 3});
    EXPECT_EQ(table[find(23)].value, 3);
    EXPECT_EQ(table[find(7)].value, 1);
    EXPECT_EQ(table.Size(), 2u);
    // Clear gives back the slots as well as the entries.
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.SlotCount(), 0u);
}

}  // namespace
}  // namespace mt
