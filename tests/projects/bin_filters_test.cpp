// What the bin search holds of its 8-byte needles: their numbers and their filters.

#include "projects/bin_filters.h"

#include <cstring>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace mt {
namespace {

// Counts up to the table's bound (four slots in five), with and without the word 0, which
// has a number of its own after the table's slots.
TEST(WordIndexTest, EachDistinctWordHasANumberOfItsOwn) {
    // Seeding with count makes each case repeatable, and random 64-bit words are all but certain
    // to be distinct, so the numbers handed out must be as many as the words.
    for (size_t count : {size_t(0), size_t(1), size_t(12), size_t(13), size_t(20000)}) {
        for (bool withZero : {false, true}) {
            std::mt19937_64 random(count);
            std::vector<uint64_t> words;
            while (words.size() < count) {
                const uint64_t word = random();
                if (word != 0) words.push_back(word);
            }
            if (withZero && count > 0) words[count / 2] = 0;
            WordIndex index(words.size());
            std::vector<uint32_t> numbers;
            for (uint64_t word : words) numbers.push_back(index.Add(word));
            for (uint64_t word : words) index.Add(word);  // again: no new number

            const std::string where = std::to_string(count) + (withZero ? " with 0" : "");
            EXPECT_EQ(index.count(), words.size()) << where;
            EXPECT_EQ(std::set<uint32_t>(numbers.begin(), numbers.end()).size(), words.size())
                << where;
            for (size_t i = 0; i < words.size(); ++i) {
                EXPECT_LT(numbers[i], index.numbers()) << where;
                ASSERT_EQ(index.Find(words[i]), numbers[i]) << where << ", word " << i;
            }
            size_t strays = 0;
            // OR-ing in 1 makes every probe odd, so never 0; a random probe equal to one of at
            // most 20000 words is so unlikely that any hit means Find matched a word it never
            // received.
            for (int i = 0; i < 1000; ++i) strays += index.Find(random() | 1) != WordIndex::kNone;
            EXPECT_EQ(strays, 0u) << where;
            EXPECT_EQ(index.Find(0) != WordIndex::kNone, withZero && count > 0) << where;
        }
    }
}

// Filters may answer yes for words never added, but must answer yes for each added word and each
// of its 4-byte runs; the runs checked start at byte offsets 0 to 3 in memory order.
TEST(WordFiltersTest, EveryGramAndWordOfTheNeedlesPasses) {
    for (size_t count : {size_t(1), size_t(1000), size_t(100000)}) {
        std::mt19937_64 random(count);
        std::vector<uint64_t> words(count);
        for (uint64_t& word : words) word = random();
        const WordFilters filters = FiltersOf(words);
        size_t missed = 0;
        for (const uint64_t& word : words) {
            const char* bytes = reinterpret_cast<const char*>(&word);
            for (size_t k = 0; k < 4; ++k) {
                uint32_t gram;
                // memcpy reads the four bytes without assuming alignment, in the host's byte
                // order, as the word lies in memory.
                std::memcpy(&gram, bytes + k, sizeof gram);
                missed += !filters.grams.MayContain(gram);
            }
            missed += !filters.wholes.MayContain(word);
        }
        EXPECT_EQ(missed, 0u) << count << " words";
    }
}

}  // namespace
}  // namespace mt
