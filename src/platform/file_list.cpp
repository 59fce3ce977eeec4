/*
 * Lists one folder, or borrows a listing the caller already has, and answers questions about each
 * entry by its index.
 */
#include "platform/file_list.h"

namespace mt {

// listed_ is declared before entries_, so it is filled before entries_ points at it. A copy would
// point into the other object, which is why copying is deleted.
FileList::FileList(const FolderItem& folder)
    : folder_(folder), listed_(folder.fileSystem().List(folder.ShellPath())), entries_(&listed_) {}

// listed_ stays empty here, and the caller's vector must outlive this object.
FileList::FileList(const FolderItem& folder, const std::vector<DirEntry>& entries)
    : folder_(folder), entries_(&entries) {}

bool FileList::Visible(int index) const {
    const DirEntry& e = (*entries_)[index];
    // index is not checked, so it must lie in 0 to Count() - 1.
    return !e.isSymlink && !e.name.empty() && e.name[0] != '.';
}

}  // namespace mt
