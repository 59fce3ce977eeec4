/*
 * Caches, per shell path, a folder's sorted listing and whether it is a real folder, so one batch
 * lists each folder once.
 */
#include "catalogue/folder_listings.h"

#include <algorithm>

namespace mt {

namespace {
bool ByName(const DirEntry& a, const DirEntry& b) { return a.name < b.name; }
}  // namespace

const std::vector<DirEntry>& FolderListings::Of(const FolderItem& folder) {
    auto [it, added] = listings_.try_emplace(folder.ShellPath());
    if (added) {
        it->second = folder.fileSystem().List(folder.ShellPath());
        // Entry looks names up by binary search, which needs the listing in name order.
        if (!std::is_sorted(it->second.begin(), it->second.end(), ByName)) {
            std::sort(it->second.begin(), it->second.end(), ByName);
        }
    }
    return it->second;
}

const DirEntry* FolderListings::Entry(const FolderItem& folder, const Bytes& name) {
    const std::vector<DirEntry>& listing = Of(folder);
    DirEntry key;
    key.name = name;
    auto it = std::lower_bound(listing.begin(), listing.end(), key, ByName);
    // lower_bound gives the first entry not less than name; only an equal name is a hit.
    return it != listing.end() && it->name == name ? &*it : nullptr;
}

bool FolderListings::IsRealFolder(const FolderItem& folder) {
    if (folders_.count(folder.ShellPath())) return true;
    const FileInfo info = folder.Info();
    if (!info.isFolder || info.isSymlink) return false;
    // Only a yes is remembered; a link or non-folder is asked of the disk again.
    folders_.insert(folder.ShellPath());
    return true;
}

}  // namespace mt
