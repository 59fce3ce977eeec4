#pragma once
// Putting each sidecar that lies apart from its file back beside it. A move renames a file's
// AppleDouble sidecar "._name" first and the file after it; a process killed between the two
// leaves the sidecar in the folder the file was going to, and the file where it was. The scan
// of a media folder heals that: the sidecar holds the Finder info and the resource fork, where
// a Sound Designer II file keeps its project.

#include <string>
#include <vector>

#include "platform/folder_item.h"

namespace mt {

// The listing of one folder of a media folder's tree: the media folder or a "_sifted" folder.
struct TreeListing {
    std::string folder;
    const std::vector<DirEntry>* entries;  // sorted by name
};

struct Reunion {
    std::vector<std::string> lines;    // one for each sidecar moved or left apart, for the log
    std::vector<std::string> touched;  // the paths of the folders whose entries changed
};

// Moves each sidecar "._X" of the tree whose folder holds no X back beside X, when exactly one
// folder of the tree holds X, a plain file without a sidecar of its own. Nothing is ever
// replaced; a sidecar whose file is nowhere in the tree stays where it is, and one whose file
// is in several folders stays too, with a line that says so. listings are the folders'
// listings, taken just before, sorted by name.
Reunion ReuniteSidecars(FileSystem& fs, const std::vector<TreeListing>& listings);

}  // namespace mt
