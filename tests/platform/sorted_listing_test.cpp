// The order every listing of a folder comes in: by name, byte by byte.

#include "platform/sorted_listing.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mt {
namespace {

TEST(SortedListingTest, EntriesComeInTheByteOrderOfTheirNames) {
    std::vector<std::string> names = {
        "b.omf", "a", "a.omf", "a0", "A", "Z", "\xC3\xA9t\xC3\xA9.omf",  // bytes above 127 last
        "~", ".DS_Store", "._a.omf",
        // Alike in their first 16 bytes, or in their first 8 only.
        "Interview_Take_0001.omf", "Interview_Take_0001", "Interview_Take_0002.omf",
        "Interview_Tak", "Interview_Take_00", "Interview_Take_0", "12345678", "1234567",
        "123456789"};
    for (int i = 0; i < 500; ++i)
        names.push_back("take" + std::to_string(i * 7919 % 1000) + ".omf");
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::string> shuffled = names;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));

    SortedListing listing;
    listing.Reserve(3);  // fewer than come: room grows
    for (const std::string& name : shuffled) {
        listing.Add(name, name == "a0", name == "~");
    }
    const std::vector<DirEntry> entries = listing.Take();

    ASSERT_EQ(entries.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(entries[i].name, names[i]) << i;
        EXPECT_EQ(entries[i].isFolder, names[i] == "a0") << names[i];
        EXPECT_EQ(entries[i].isSymlink, names[i] == "~") << names[i];
    }
    EXPECT_TRUE(listing.Take().empty()) << "taken once";
}

}  // namespace
}  // namespace mt
