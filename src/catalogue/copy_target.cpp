/*
 * Prepares a copy target and later checks that it is still the same folder. Prepare makes the
 * folder when it is missing, rejects a path that is no folder, and notes the device it is on. It
 * then removes temporaries left in the folder and in its history subfolder. Gone compares the
 * folder's current state with the device Prepare noted.
 */
#include "catalogue/copy_target.h"

#include <cerrno>

#include "ascmhl/ignore_patterns.h"
#include "platform/temporary_names.h"

namespace mt {

std::optional<BatchObstacle> CopyTarget::Prepare() {
    FileInfo info = folder_.Info();
    if (!info.exists) {
        if (!folder_.CreateAsFolder()) {
            return BatchObstacle{{folder_.LastErrorCode(), folder_.LastErrorMessage()},
                                 folder_.ShellPath(),
                                 "Could not create the folder " + folder_.ShellPath() + ": " +
                                     folder_.LastErrorMessage()};
        }
        // Read again after creating, so the folder and device checks below see the new folder.
        info = folder_.Info();
    }
    if (!info.isFolder) {
        return BatchObstacle{ErrorFromSystem(ENOTDIR), folder_.ShellPath(),
                             "Invalid target " + folder_.ShellPath() + ": it is no folder"};
    }
    // Gone compares against this, so a folder of the same path on another disk counts as gone.
    device_ = info.device;
    // What killed copies left, of the media and of the hash history, whether or not this copy
    // comes to write either.
    FileSystem& fs = folder_.fileSystem();
    const std::string history = JoinPath(folder_.ShellPath(), std::string(kHistoryFolderName));
    // Only plain files with temporary names are removed, never folders or links, and this runs
    // even when the copy will write nothing.
    for (const std::string& folder : {folder_.ShellPath(), history}) {
        for (const DirEntry& entry : fs.List(folder)) {
            if (!entry.isFolder && !entry.isSymlink && IsTemporaryName(entry.name)) {
                fs.RemoveAbandonedTemporary(JoinPath(folder, entry.name));
            }
        }
    }
    return std::nullopt;
}

std::optional<BatchObstacle> CopyTarget::Gone() const {
    const FileInfo info = folder_.Info();
    if (info.exists && info.isFolder && info.device == device_) return std::nullopt;
    // A fixed code rather than a system error, used for each file left uncopied.
    return BatchObstacle{{kDestinationMissingCode, "The target folder is gone"},
                         folder_.ShellPath(),
                         "The target folder " + folder_.ShellPath() +
                             " is gone (was its drive disconnected?): the copy stopped, and the "
                             "files not copied are named in the log."};
}

}  // namespace mt
