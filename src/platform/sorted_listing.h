#pragma once
// A folder's entries as they are read, given back sorted by name in byte order: the order
// every listing of a folder has, whatever order its file system keeps them in.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace mt {

class SortedListing {
public:
    void Reserve(size_t entries);
    void Add(std::string_view name, bool isFolder, bool isSymlink, bool isSpecial = false);
    // The entries added, sorted by name; leaves this empty.
    std::vector<DirEntry> Take();

private:
    // An entry as its name's first 16 bytes packed into two numbers (most names differ there,
    // and a sort compares and moves these small records, not the names) and where its name
    // lies.
    struct Key {
        uint64_t high = 0;
        uint64_t low = 0;
        uint32_t at = 0;
        uint32_t length = 0;
        bool isFolder = false;
        bool isSymlink = false;
        bool isSpecial = false;
    };
    void SortKeys();

    std::vector<Key> keys_;
    std::vector<char> names_;  // the names one after another
};

}  // namespace mt
