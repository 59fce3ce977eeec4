#pragma once
// What one batch of moves knows of the folders it moves files out of and into: each folder is
// listed once, when the batch first asks about it, and a folder found to be a real folder is
// taken for one until the batch ends. The moves themselves still ask the disk: a rename that
// the listing did not foresee fails, and the file then takes the careful way.

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/folder_item.h"

namespace mt {

class FolderListings {
public:
    // The listing of folder, taken at the batch's first question about it, sorted by name.
    const std::vector<DirEntry>& Of(const FolderItem& folder);
    // The entry of that name in folder's listing; nullptr when it had none.
    const DirEntry* Entry(const FolderItem& folder, const Bytes& name);
    // Whether folder is a real folder (not a link to one): asked of the disk until it is one,
    // then remembered.
    bool IsRealFolder(const FolderItem& folder);

private:
    std::unordered_map<std::string, std::vector<DirEntry>> listings_;
    std::unordered_set<std::string> folders_;
};

}  // namespace mt
