/*
 * Tells media folders by name and place. IsMediaFolder accepts the fixed name anywhere, or else
 * asks IsMxfMediaFolder. That checks the folder's own name, then the MXF and Avid names of its
 * parent and grandparent, in any letter case.
 */
#include "catalogue/media_folders.h"

#include "catalogue/media_names.h"

namespace mt {

bool IsMxfMediaFolderName(std::string_view name) {
    return !name.empty() && name.front() != '.' && !EqualsIgnoringCase(name, kCreatingName) &&
           !EndsWithIgnoringCase(name, kSiftedSuffix);
}

bool IsMxfMediaFolder(const FolderItem& folder) {
    if (!IsMxfMediaFolderName(folder.NameView())) return false;
    const std::optional<FolderItem> mxf = folder.Parent();
    if (!mxf || !EqualsIgnoringCase(mxf->NameView(), kMxfFolderName)) return false;
    const std::optional<FolderItem> avid = mxf->Parent();
    return avid && EqualsIgnoringCase(avid->NameView(), kAvidMediaFilesName);
}

bool IsMediaFolder(const FolderItem& folder) {
    return EqualsIgnoringCase(folder.NameView(), kMediaFolderName) || IsMxfMediaFolder(folder);
}

}  // namespace mt
