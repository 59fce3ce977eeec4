#include "session/file_rows_refill.h"

#include <cassert>

#include "base/parallel_run.h"

namespace mt {

FileRowsRefill::FileRowsRefill(const std::vector<TarnwickerPtr>& folders,
                               std::vector<FileRow> recycled) {
#ifndef NDEBUG
    // A member without facts would ask the disk from the row makers' threads.
    for (const TarnwickerPtr& folder : folders) {
        if (!folder) continue;
        for (const MediaFilePtr& media : folder->MediaFiles) assert(!media || media->facts);
    }
#endif
    rows_ = FileRowsMeanwhile(folders, std::move(recycled));
}

std::vector<FileRow> FileRowsRefill::Take() {
    assert(rows_.valid());
    return TakeWhenReady(rows_, YieldToEventLoop);
}

}  // namespace mt
