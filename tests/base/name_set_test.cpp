// The set of names the scan of a media folder asks for each entry.

#include "base/name_set.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mt {
namespace {

// Index 5000 is the empty name and is even, so 2501 of the 5001 names go in: every even index,
// ending with the empty one.
TEST(NameSetTest, HoldsExactlyWhatWentInThroughEveryGrowth) {
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) names.push_back("take" + std::to_string(i) + ".omf");
    names.push_back("");  // an empty name is a name like any other
    NameSet set;
    EXPECT_FALSE(set.Contains("take1.omf"));
    for (size_t i = 0; i < names.size(); i += 2) set.Insert(names[i]);
    // Inserting names[0] a second time must leave the count at 2501, which Size and the ForEach
    // visit both check below.
    set.Insert(names[0]);  // twice is once
    size_t expected = 0, visited = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(set.Contains(names[i]), i % 2 == 0) << names[i];
        expected += i % 2 == 0;
    }
    EXPECT_EQ(set.Size(), expected);
    set.ForEach([&](std::string_view) { ++visited; });
    EXPECT_EQ(visited, expected);
    // Names match by their exact bytes: another letter case or a shortened suffix of a stored name
    // is not found.
    EXPECT_FALSE(set.Contains("TAKE0.omf")) << "letter case counts";
    EXPECT_FALSE(set.Contains("take0.om"));
    // After Clear the set reports empty, and a name that was in it is no longer found.
    set.Clear();
    EXPECT_TRUE(set.Empty());
    EXPECT_FALSE(set.Contains(names[0]));
}

TEST(NameSetTest, NamesInsertedTogetherAreThoseInsertedOneByOne) {
    std::vector<std::string> names;
    // 7 shares no factor with 13000, so i*7%13000 takes all 13000 values for i below 13000 and
    // repeats them after; the names are clip0 to clip12999, each twice, plus the empty name, and
    // clip13000 never occurs.
    for (int i = 0; i < 20000; ++i) names.push_back("clip" + std::to_string(i * 7 % 13000));
    names.push_back("");
    NameSet together, oneByOne;
    oneByOne.Insert("take1.omf");
    // take1.omf is in both sets beforehand and is passed again in views, so both sets end at the
    // same 13002 names.
    together.Insert("take1.omf");  // names already there stay, and are not added twice
    std::vector<std::string_view> views(names.begin(), names.end());
    views.push_back("take1.omf");
    together.InsertEach(views);
    for (const std::string& name : names) oneByOne.Insert(name);
    EXPECT_EQ(together.Size(), oneByOne.Size());
    std::vector<std::string_view> visited;
    together.ForEach([&](std::string_view name) { visited.push_back(name); });
    EXPECT_EQ(visited.size(), together.Size());
    for (std::string_view name : visited) EXPECT_TRUE(oneByOne.Contains(name)) << name;
    EXPECT_FALSE(together.Contains("clip13000"));
}

// asked holds 3002 names (3000 takes, the empty name, TAKE0.omf); 1001 are in the set, every third
// index from 0 to 3000, the empty name included.
TEST(NameSetTest, NamesAskedTogetherAreAnsweredAsOneByOne) {
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) names.push_back("take" + std::to_string(i) + ".omf");
    names.push_back("");
    NameSet set;
    std::vector<std::string_view> asked(names.begin(), names.end());
    EXPECT_EQ(set.ContainsEach(asked), std::vector<bool>(asked.size(), false)) << "empty set";
    for (size_t i = 0; i < names.size(); i += 3) set.Insert(names[i]);
    asked.push_back("TAKE0.omf");
    // Short runs too, where nothing lies ahead to fetch.
    for (size_t count : {asked.size(), size_t(0), size_t(1), size_t(9), size_t(17)}) {
        // Each pass asks only for the first count names, so counts 0 and 1 check an empty call and
        // a single-name call.
        const std::span<const std::string_view> some(asked.data(), count);
        const std::vector<bool> together = set.ContainsEach(some);
        ASSERT_EQ(together.size(), count);
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(together[i], set.Contains(some[i])) << "\"" << some[i] << "\"";
        }
    }
}

}  // namespace
}  // namespace mt
