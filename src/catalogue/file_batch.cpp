#include "catalogue/file_batch.h"

#include <unordered_set>

#include "catalogue/folder_item_extension.h"
#include "catalogue/media_folder_holds.h"

namespace mt {

namespace {

constexpr const char* kErrorsBox = "There were some errors. See the log tab.";

// The line of a file that an obstacle left undone, as a failure of its own would read.
std::string UndoneLine(const BatchObstacle& obstacle, const MediaFile& media) {
    return FolderItemExtension::FailureText(obstacle.error) + " (at " + obstacle.about + ") " +
           media.file->ShellPath();
}

}  // namespace

std::string RunFileBatch(Worker& worker, const MediaFileList& members, FileBatch& batch,
                         std::vector<std::string>& lines) {
    // A file that several records name is moved or copied once.
    std::unordered_set<std::string> seen;
    auto firstTime = [&seen](const MediaFile& media) {
        return !media.file || seen.insert(media.file->ShellPath()).second;
    };
    auto stop = [&](const BatchObstacle& obstacle, size_t from) {
        for (size_t k = from; k < members.size(); ++k) {
            const MediaFilePtr& media = members[k];
            if (media && media->file && media->FileExists() && firstTime(*media)) {
                lines.push_back(UndoneLine(obstacle, *media));
            }
        }
        return obstacle.explanation;
    };

    MediaFolderHolds holds;
    if (auto refused = holds.Hold(members, !batch.target)) return stop(*refused, 0);
    if (batch.target) {
        if (auto unusable = batch.target->Prepare()) {
            // Every file would fail alike; the box says it once.
            stop(*unusable, 0);
            return kErrorsBox;
        }
    }
    std::string box;
    worker.SetProgress(0);
    const size_t count = members.size();
    size_t done = 0;
    const CopyProgress within = worker.ProgressWithinFile(done, count);
    for (size_t i = 0; i < count && i < members.size(); ++i) {
        MediaFilePtr media = members[i];
        if (batch.target && media->file) {
            if (auto gone = batch.target->Gone()) {
                box = stop(*gone, i);
                break;
            }
        }
        if (firstTime(*media)) {
            if (!batch.statusPrefix.empty()) worker.SetLabel(batch.statusPrefix + media->filename);
            batch.apply(*media, within);
            if (!media->error.empty()) {
                lines.push_back(media->error);
                if (box.empty()) box = kErrorsBox;
            }
        }
        ++done;
        worker.SetProgress(static_cast<double>(done) / static_cast<double>(count));
        YieldToEventLoop();
    }
    worker.SetProgress(-1);
    return box;
}

}  // namespace mt
