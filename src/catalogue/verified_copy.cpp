/*
 * Builds the step a batch runs for each media file: the file is copied into the folder through a
 * HashingCopyCheck, and only a copy that succeeded adds the landed file's size, modification time
 * and source digest to the history.
 */
#include "catalogue/verified_copy.h"

#include "catalogue/hashing_copy_check.h"

namespace mt {

std::function<void(MediaFile&, const CopyProgress&)> VerifiedCopyStep(const FolderItem& folder,
                                                                      bool verify,
                                                                      CopyHistory& history) {
    // The step holds folder and history by reference, so both must outlive it.
    return [&folder, verify, &history](MediaFile& media, const CopyProgress& within) {
        HashingCopyCheck check(verify);
        media.CopyFile(folder, within, &check);
        // A failed copy, a copy that landed nowhere, or a media without a file writes no history
        // entry.
        if (!media.error.empty() || media.landed.empty() || !media.file) return;
        const FileInfo copied = folder.fileSystem().Stat(media.landed);
        std::optional<TimePoint> modified;
        if (auto in = folder.fileSystem().OpenRead(media.landed, nullptr)) {
            if (auto state = in->State()) modified = state->modified;
        }
        history.Add(media.file->Name(), copied.size, modified, check.algorithm(),
                    check.SourceDigest());
    };
}

}  // namespace mt
