// The set of names the scan of a media folder asks for each entry.

#include "platform/name_set.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mt {
namespace {

TEST(NameSetTest, HoldsExactlyWhatWentInThroughEveryGrowth) {
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) names.push_back("take" + std::to_string(i) + ".omf");
    names.push_back("");  // an empty name is a name like any other
    NameSet set;
    EXPECT_FALSE(set.Contains("take1.omf"));
    for (size_t i = 0; i < names.size(); i += 2) set.Insert(names[i]);
    set.Insert(names[0]);  // twice is once
    size_t expected = 0, visited = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(set.Contains(names[i]), i % 2 == 0) << names[i];
        expected += i % 2 == 0;
    }
    EXPECT_EQ(set.Size(), expected);
    set.ForEach([&](std::string_view) { ++visited; });
    EXPECT_EQ(visited, expected);
    EXPECT_FALSE(set.Contains("TAKE0.omf")) << "letter case counts";
    EXPECT_FALSE(set.Contains("take0.om"));
    set.Clear();
    EXPECT_TRUE(set.Empty());
    EXPECT_FALSE(set.Contains(names[0]));
}

}  // namespace
}  // namespace mt
