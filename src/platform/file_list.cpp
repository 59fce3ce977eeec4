#include "platform/file_list.h"

namespace mt {

FileList::FileList(const FolderItem& folder)
    : folder_(folder), entries_(folder.fileSystem().List(folder.ShellPath())) {}

FileList::FileList(const FolderItem& folder, std::vector<DirEntry> entries)
    : folder_(folder), entries_(std::move(entries)) {}

bool FileList::Visible(int index) const {
    const DirEntry& e = entries_[index];
    return !e.isSymlink && !e.name.empty() && e.name[0] != '.';
}

}  // namespace mt
