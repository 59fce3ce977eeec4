#pragma once
// The MXF media folders of a volume: the direct subfolders of "Avid MediaFiles/MXF" that the
// editing system reads, in the order a person counts them ("1", "2", ..., "10").

#include <vector>

#include "platform/folder_item.h"

namespace mt {

// Each media folder in volume/"Avid MediaFiles"/"MXF" (IsMxfMediaFolderName; real folders
// only, no link), by natural order of their names; none where there is no such folder.
std::vector<FolderItem> FindMxfMediaFolders(const FolderItem& volume);

// Whether a sorts before b when digits count as numbers ("2" before "10"), ignoring letter
// case otherwise.
bool NaturallyBefore(std::string_view a, std::string_view b);

}  // namespace mt
