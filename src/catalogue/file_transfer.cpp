// The single-file moves and copies of MediaFile, and the transfer step they share.

#include "catalogue/folder_item_extension.h"
#include "catalogue/media_file.h"
#include "catalogue/media_names.h"
#include "platform/mac/apple_double.h"
#include "platform/text.h"

namespace mt {

namespace {

enum class Transfer { Move, Copy };

// The message of a move or copy of source that failed.
std::string FailureMessage(const FolderItem& source) {
    std::string message = FolderItemExtension::LastErrorString(source);
    // A failure outside the six named codes is still a failure, never a success.
    if (source.LastErrorCode() == kFileExistsCode) {
        message = "File exists already on destination";
    } else if (message.empty()) {
        message = "Error: " + source.LastErrorMessage();
    }
    return message + " " + source.ShellPath();
}

// Moves or copies source into target; the message, empty on success.
std::string TransferStep(FolderItem& source, FolderItem target, Transfer kind,
                         const CopyProgress& progress = {}) {
    FileInfo info = target.Info();
    if (!info.exists) {
        target.CreateAsFolder();
        info = target.Info();
    }
    std::string message;
    if (!info.isFolder) {
        message = "Invalid target " + target.ShellPath();
    } else if (target.Child(source.Name()).Exists()) {
        message = "File exists already on destination";
    } else {
        bool done = kind == Transfer::Move ? source.MoveFileTo(target)
                                           : source.CopyFileTo(target, progress);
        if (!done) return FailureMessage(source);
    }
    if (message.empty()) return message;
    return message + " " + source.ShellPath();
}

bool IsMediaFolder(const std::optional<FolderItem>& folder) {
    return folder && EqualsIgnoringCase(folder->Name(), kMediaFolderName);
}

}  // namespace

Bytes MediaFile::SiftedFolderName() const {
    return fileproject.value_or(project) + Bytes(kSiftedSuffix);
}

void MediaFile::SiftFile() {
    SiftedFolderFinder folders;
    SiftFile(folders);
}

namespace {

// The move of a batch that listed the file's folder: one rename where the listing and the
// batch's knowledge of the target foresee its answer. Nullopt when the careful way must go.
std::optional<std::string> QuickMoveStep(FolderItem& source, const FolderItem& from,
                                         const FolderItem& target, FolderListings& listings) {
    const Bytes name = source.Name();
    const DirEntry* entry = listings.Entry(from, name);
    if (!entry || entry->isFolder || !listings.IsRealFolder(target)) return std::nullopt;
    const DirEntry* sidecar = listings.Entry(from, SidecarName(name));
    const bool sidecarListed = sidecar && !sidecar->isFolder && !sidecar->isSymlink;
    switch (source.MoveListedFileTo(target, sidecarListed)) {
        case FolderItem::QuickMove::Moved: return std::string();
        case FolderItem::QuickMove::Failed: return FailureMessage(source);
        case FolderItem::QuickMove::Unsure: break;
    }
    return std::nullopt;
}

}  // namespace

void MediaFile::SiftFile(SiftedFolderFinder& folders) {
    error.clear();
    if (!file) return;
    auto parent = file->Parent();
    if (!IsMediaFolder(parent)) return;
    const FolderItem target = folders.Find(*parent, SiftedFolderName());
    if (auto quick = QuickMoveStep(*file, *parent, target, folders.listings())) {
        error = *quick;
        return;
    }
    if (!file->Exists()) return;
    error = TransferStep(*file, target, Transfer::Move);
}

void MediaFile::UnsiftFile() {
    FolderListings listings;
    UnsiftFile(listings);
}

void MediaFile::UnsiftFile(FolderListings& listings) {
    error.clear();
    if (!file) return;
    auto parent = file->Parent();
    if (!parent) return;
    auto mediaFolder = parent->Parent();
    if (!IsMediaFolder(mediaFolder)) return;
    if (auto quick = QuickMoveStep(*file, *parent, *mediaFolder, listings)) {
        error = *quick;
        return;
    }
    if (!file->Exists()) return;
    error = TransferStep(*file, *mediaFolder, Transfer::Move);
}

void MediaFile::CopyFile(const FolderItem& target, const CopyProgress& copyProgress) {
    error.clear();
    if (!file || !file->Exists()) return;
    error = TransferStep(*file, target, Transfer::Copy, copyProgress);
}

}  // namespace mt
