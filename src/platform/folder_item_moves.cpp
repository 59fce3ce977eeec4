// Moving a file with its sidecar: the sidecar first, so that a process killed between the two
// renames leaves the sidecar ahead of its file, never the file gone without it (the next scan
// puts them together again).

#include <cerrno>

#include "platform/folder_item.h"
#include "platform/mac/apple_double.h"
#include "platform/mac/mac_metadata.h"

namespace mt {

namespace {

FileError InvalidNameError() { return {kInvalidNameCode, "Invalid name"}; }

// A sidecar is a plain file: a folder, link or pipe of that name is none, and stays where it is.
bool IsPlainFile(const FileInfo& info) {
    return info.exists && !info.isFolder && !info.isSymlink && !info.isSpecial;
}

}  // namespace

// What a rename that says "not found" while the file is still there means: the folder it was
// to go into is missing, or (where the folder is there) the target file system refused the
// name, as exFAT refuses a ":".
FileError FolderItem::ReasonOfNotFound(FileError error, const std::string& folder) const {
    if (error.code != kFileNotFoundCode || !fs_->Stat(path_).exists) return error;
    const FileInfo into = fs_->Stat(folder);
    if (!into.exists || !into.isFolder) {
        error.code = kDestinationMissingCode;
    } else {
        error = {kInvalidNameCode, "The target does not take this name"};
    }
    return error;
}

bool FolderItem::MoveFileTo(const FolderItem& folder) {
    if (invalid_ || folder.invalid_) {
        SetError(InvalidNameError());
        return false;
    }
    // Only files move: a name that turns out to be a folder (a database record may name one)
    // would carry a whole folder of media where no scan looks for it; a pipe or a device is
    // no media file whatever its name.
    const FileInfo info = fs_->Stat(path_);
    if (info.isFolder || info.isSpecial) {
        SetError(ErrorFromSystem(info.isFolder ? EISDIR : EINVAL));
        return false;
    }
    const std::string target = JoinPath(folder.path_, Name());
    const std::string sidecar = SidecarPath(path_);
    const std::string sidecarTarget = SidecarPath(target);
    bool sidecarMoved = false;
    if (IsPlainFile(fs_->Stat(sidecar))) {
        FileError sidecarError = fs_->Rename(sidecar, sidecarTarget);
        // A sidecar taken away since the look above leaves nothing to move along.
        if (!sidecarError.ok() && sidecarError.code != kFileNotFoundCode) {
            SetError(ReasonOfNotFound(sidecarError, folder.path_));
            return false;
        }
        sidecarMoved = sidecarError.ok();
    }
    FileError error = fs_->Rename(path_, target);
    if (!error.ok()) {
        // The sidecar goes back to its file; should that fail too, the next scan of the media
        // folder reunites them.
        if (sidecarMoved) fs_->Rename(sidecarTarget, sidecar);
        SetError(ReasonOfNotFound(error, folder.path_));
        return false;
    }
    SetError({});
    return true;
}

FolderItem::QuickMove FolderItem::MoveListedFileTo(const FolderItem& folder, bool sidecarListed) {
    if (invalid_ || folder.invalid_) return QuickMove::Unsure;
    const std::string target = JoinPath(folder.path_, Name());
    const std::string sidecar = SidecarPath(path_);
    const std::string sidecarTarget = SidecarPath(target);
    bool sidecarMoved = false;
    if (sidecarListed) {
        FileError sidecarError = fs_->Rename(sidecar, sidecarTarget);
        if (sidecarError.code == kOtherErrorBase + ENOTDIR) return QuickMove::Unsure;
        if (sidecarError.code == kFileNotFoundCode) {
            // Taken away since the listing (alone or with its file: the file's own rename
            // below tells), nothing to move along; still there, the target folder is missing.
            if (fs_->Stat(sidecar).exists) return QuickMove::Unsure;
            sidecarError = {};
        }
        if (!sidecarError.ok()) {
            SetError(sidecarError);
            return QuickMove::Failed;
        }
        sidecarMoved = fs_->Stat(sidecarTarget).exists;
    }
    FileError error = fs_->Rename(path_, target);
    if (error.code == kFileNotFoundCode) {
        // The file was listed when the batch began: gone now, it was taken away meanwhile.
        // There while its folder is too, the target folder is what is missing, as MoveFileTo
        // says. Only a target folder that is gone is the careful way's to make.
        const FileInfo source = fs_->Stat(path_);
        if (source.exists) {
            const FileInfo into = fs_->Stat(folder.path_);
            if (!into.isFolder || into.isSymlink) {
                if (sidecarMoved) fs_->Rename(sidecarTarget, sidecar);
                return QuickMove::Unsure;
            }
            error = ReasonOfNotFound(error, folder.path_);
        }
    } else if (error.code == kOtherErrorBase + ENOTDIR) {
        if (sidecarMoved) fs_->Rename(sidecarTarget, sidecar);
        return QuickMove::Unsure;
    }
    if (!error.ok()) {
        if (sidecarMoved) fs_->Rename(sidecarTarget, sidecar);
        SetError(error);
        return QuickMove::Failed;
    }
    SetError({});
    return QuickMove::Moved;
}

}  // namespace mt
