#pragma once
// The media folders a batch works in, held against other processes for as long as it runs:
// exclusively by sifts and unsifts, which move files there, shared by copies, which only read,
// so that two programs never move and copy the same files at once (flock on each folder,
// which a crash lets go of).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/batch_obstacle.h"
#include "catalogue/media_file.h"

namespace mt {

// The media folder that a member's file lies in or below: its folder when that is a media
// folder, else that folder's parent (a "_sifted" folder's media folder). None without a file.
std::optional<FolderItem> MediaFolderOf(const MediaFile& media);

class MediaFolderHolds {
public:
    // Holds the media folder of every member. What stops the batch, about the folder another
    // process holds, when one is held; then nothing is held.
    std::optional<BatchObstacle> Hold(const MediaFileList& members, bool exclusive);
    std::optional<BatchObstacle> Hold(const std::vector<FolderItem>& folders, bool exclusive);

private:
    std::vector<std::unique_ptr<FolderHold>> holds_;
};

}  // namespace mt
