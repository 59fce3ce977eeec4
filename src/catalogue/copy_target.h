#pragma once
// The folder a batch of copies goes into. It is made once, at the start, where the temporaries
// that interrupted copies left in it are cleared away, and it is looked at again before each
// file: a drive that goes away during the batch stops the batch, instead of the copies going on
// into a newly made folder of the same path on another disk (beneath the empty mount point).

#include <optional>
#include <string>

#include "catalogue/batch_obstacle.h"
#include "platform/folder_item.h"

namespace mt {

class CopyTarget {
public:
    explicit CopyTarget(FolderItem folder) : folder_(std::move(folder)) {}

    // Makes the folder when it is missing and notes the disk it is on; removes what copies
    // into it left behind when they were killed (FileSystem::RemoveAbandonedTemporary). What
    // stops the batch when it cannot be made or is no folder.
    std::optional<BatchObstacle> Prepare();
    // What stops the batch when the folder is no longer the one prepared (gone, no folder, on
    // another disk).
    std::optional<BatchObstacle> Gone() const;

    const FolderItem& folder() const { return folder_; }

private:
    FolderItem folder_;
    std::optional<uint64_t> device_;
};

}  // namespace mt
