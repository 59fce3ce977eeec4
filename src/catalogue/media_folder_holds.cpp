/*
 * Finds the media folder of each member of a batch and holds each distinct folder through that
 * folder's file system. The holds live in holds_ for as long as the object does. The first folder
 * that cannot be held drops every hold taken so far and comes back as a BatchObstacle.
 */
#include "catalogue/media_folder_holds.h"

#include <set>

#include "catalogue/media_folders.h"

namespace mt {

std::optional<FolderItem> MediaFolderOf(const MediaFile& media) {
    if (!media.file) return std::nullopt;
    std::optional<FolderItem> folder = media.file->Parent();
    if (!folder || IsMediaFolder(*folder)) return folder;
    // Only one level is climbed. A file whose folder and grandfolder are both not media folders
    // gets its own folder back.
    std::optional<FolderItem> above = folder->Parent();
    if (above && IsMediaFolder(*above)) return above;
    return folder;
}

std::optional<BatchObstacle> MediaFolderHolds::Hold(const MediaFileList& members, bool exclusive) {
    std::vector<FolderItem> folders;
    for (const MediaFilePtr& media : members) {
        if (!media) continue;
        if (std::optional<FolderItem> folder = MediaFolderOf(*media)) folders.push_back(*folder);
    }
    return Hold(folders, exclusive);
}

std::optional<BatchObstacle> MediaFolderHolds::Hold(const std::vector<FolderItem>& folders,
                                                    bool exclusive) {
    std::set<std::string> seen;
    for (const FolderItem& folder : folders) {
        // Many members share a folder, so each shell path is held at most once in a call.
        if (!seen.insert(folder.ShellPath()).second) continue;
        FileError busy;
        auto hold = folder.fileSystem().HoldFolder(folder.ShellPath(), exclusive, &busy);
        if (!hold) {
            // This clears every hold, including those from earlier calls, so a refused batch
            // leaves no folder held.
            holds_.clear();
            // Contention has a plainer reason than the system's words.
            const std::string why =
                busy.code == kFileInUseCode ? "Held by another program" : busy.message;
            return BatchObstacle{{kFileInUseCode, why},
                                 folder.ShellPath(),
                                 "Another program is sifting, unsifting or copying in " +
                                     folder.ShellPath() +
                                     ": nothing was done. Try again when it has finished."};
        }
        holds_.push_back(std::move(hold));
    }
    return std::nullopt;
}

}  // namespace mt
