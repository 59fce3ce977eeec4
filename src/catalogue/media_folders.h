#pragma once
// Which folders are media folders, by their names and places: "OMFI MediaFiles", and each
// direct subfolder of "Avid MediaFiles/MXF" that the editing system reads ("1", "2",
// "<computer>.1", "Vantage.0", a name an editor gave it), which is not hidden, not "Creating"
// (where media is written while it is captured) and not a "_sifted" folder (a project's media
// parked out of the editing system's sight).

#include <string_view>

#include "platform/folder_item.h"

namespace mt {

// Whether a folder of that name inside "Avid MediaFiles/MXF" is a media folder.
bool IsMxfMediaFolderName(std::string_view name);
// Whether folder is a media folder: "OMFI MediaFiles" anywhere, or an MXF media folder in
// its place ("Avid MediaFiles/MXF/<name>").
bool IsMediaFolder(const FolderItem& folder);
// Whether folder is an MXF media folder in its place.
bool IsMxfMediaFolder(const FolderItem& folder);

}  // namespace mt
