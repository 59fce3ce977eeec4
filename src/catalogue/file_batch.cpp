/*
 * Runs one batch of moves or copies and writes its log. Folders are held and a copy target is
 * prepared before any file, and the target is checked again before each file. Each shell path is
 * taken once. An obstacle that ends the batch early logs a line for every file still to do.
 */
#include "catalogue/file_batch.h"

#include <unordered_set>

#include "catalogue/folder_item_extension.h"
#include "catalogue/media_folder_holds.h"

namespace mt {

namespace {

// The one box for a batch whose files failed; an unusable target shows it too, in place of the
// target's own explanation.
constexpr const char* kErrorsBox = "There were some errors. See the log tab.";

// The line of a file that an obstacle left undone, as a failure of its own would read.
std::string UndoneLine(const BatchObstacle& obstacle, const MediaFile& media) {
    return FolderItemExtension::FailureLine(obstacle.error, obstacle.about,
                                            media.file->ShellPath());
}

}  // namespace

// bytes is truncated to a whole count: 1024.7 gives "Copied /a/X.omf to /b/X.omf, 1024 bytes".
std::string DoneLine(bool copied, const std::string& from, const std::string& to, double bytes) {
    return std::string(copied ? "Copied " : "Moved ") + from + " to " + to + ", " +
           std::to_string(static_cast<uint64_t>(bytes)) + " bytes";
}

std::string StoppedLine(bool copies, size_t undone) {
    return "Stopped by the user; " + std::to_string(undone) + (undone == 1 ? " file" : " files") +
           (copies ? " not copied" : " not moved");
}

std::string RunFileBatch(Worker& worker, const MediaFileList& members, FileBatch& batch) {
    // A file that several records name is moved or copied once.
    std::unordered_set<std::string> seen;
    // A member without a file always passes; any other counts once per shell path, and the insert
    // marks it seen, so a later call for that path gives false.
    auto firstTime = [&seen](const MediaFile& media) {
        return !media.file || seen.insert(media.file->ShellPath()).second;
    };
    // The files from member `from` on that are still to be done, each once.
    auto undone = [&](size_t from, const std::function<void(const MediaFile&)>& each) {
        for (size_t k = from; k < members.size(); ++k) {
            const MediaFilePtr& media = members[k];
            if (media && media->file && media->FileExists() && firstTime(*media)) each(*media);
        }
    };
    auto stop = [&](const BatchObstacle& obstacle, size_t from) {
        undone(from, [&](const MediaFile& media) { worker.LogLine(UndoneLine(obstacle, media)); });
        return obstacle.explanation;
    };

    MediaFolderHolds holds;
    // Sift and unsift, having no target, hold the folders alone, while a copy shares them; a
    // refusal ends the batch before any file and returns the refusal's explanation.
    if (auto refused = holds.Hold(members, !batch.target)) return stop(*refused, 0);
    if (batch.target) {
        if (auto unusable = batch.target->Prepare()) {
            // Every file would fail alike; the box says it once.
            stop(*unusable, 0);
            return kErrorsBox;
        }
    }
    const bool copies = batch.target.has_value();
    std::string box;
    worker.SetProgress(0);
    const size_t count = members.size();
    size_t done = 0;
    const CopyProgress within = worker.ProgressWithinFile(done, count);
    // A copy that the stop abandoned half-way is one more file not copied.
    size_t abandoned = 0;
    bool stopped = false;
    for (size_t i = 0; i < count && i < members.size(); ++i) {
        MediaFilePtr media = members[i];
        if (StopRequested()) {
            // Counts the copies a stop cut short earlier plus the files from i on still to do, so
            // one line covers both.
            size_t left = abandoned;
            undone(i, [&left](const MediaFile&) { ++left; });
            worker.LogLine(StoppedLine(copies, left));
            stopped = true;
            break;
        }
        if (batch.target && media->file) {
            if (auto gone = batch.target->Gone()) {
                box = stop(*gone, i);
                break;
            }
        }
        if (firstTime(*media)) {
            if (!batch.statusPrefix.empty()) worker.SetLabel(batch.statusPrefix + media->filename);
            // Path and size are read before apply runs, so the done line names the file as it was
            // found.
            const std::string from = media->file ? media->file->ShellPath() : std::string();
            const double bytes = media->file ? media->GetSize() : 0;
            batch.apply(*media, within);
            if (!media->error.empty()) {
                if (media->file && media->file->LastErrorCode() == kStoppedCode) ++abandoned;
                worker.LogLine(media->error);
                // A failure caused by the user's stop does not raise the errors box.
                if (box.empty() && !StopRequested()) box = kErrorsBox;
            } else if (!media->landed.empty()) {
                worker.LogLine(DoneLine(copies, from, media->landed, bytes));
            }
        }
        ++done;
        // Every member counts, duplicates too: done 4 of count 8 sets 0.5.
        worker.SetProgress(static_cast<double>(done) / static_cast<double>(count));
        YieldToEventLoop();
    }
    // A stop that cut the last copy short is never seen at the loop's top, so its count is logged
    // here; after a break it was already in left.
    if (abandoned > 0 && !stopped) worker.LogLine(StoppedLine(copies, abandoned));
    worker.SetProgress(-1);
    return box;
}

}  // namespace mt
