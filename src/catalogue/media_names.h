#pragma once
// The fixed names of an Avid media volume: the media folders (the old "OMFI MediaFiles" at the
// top of the volume; the numbered MXF folders inside "Avid MediaFiles/MXF" that editing systems
// have written since 2008), the media database inside each, and the ending of a project's
// sifted folder inside it.

#include <string_view>

#include "platform/text.h"

namespace mt {

inline constexpr std::string_view kMediaFolderName = "OMFI MediaFiles";
inline constexpr std::string_view kAvidMediaFilesName = "Avid MediaFiles";
inline constexpr std::string_view kMxfFolderName = "MXF";
// Where the editing system writes while it captures: no media folder of its own.
inline constexpr std::string_view kCreatingName = "Creating";
inline constexpr std::string_view kDatabaseName = "msmFMID.pmr";
// The editing system's second database file beside the first.
inline constexpr std::string_view kMobDatabaseName = "msmMMOB.mdb";
inline constexpr std::string_view kSiftedSuffix = "_sifted";

// Whether a name is one of the media folder's database files, in any letter case: they are
// never media, whatever a record names.
inline bool IsDatabaseFileName(std::string_view name) {
    return EqualsIgnoringCase(name, kDatabaseName) || EqualsIgnoringCase(name, kMobDatabaseName);
}

}  // namespace mt
