// The single-file moves and copies of MediaFile, and the transfer step they share.

#include "catalogue/folder_item_extension.h"
#include "catalogue/media_file.h"
#include "catalogue/media_folders.h"
#include "catalogue/media_names.h"
#include "platform/mac/apple_double.h"
#include "platform/text.h"

namespace mt {

namespace {

enum class Transfer { Move, Copy };

// The message of a move or copy of source that failed, ending in the source's path as every
// line of a batch does; a failure that lay at the target names the target too.
std::string FailureMessage(const FolderItem& source) {
    return FolderItemExtension::FailureLine({source.LastErrorCode(), source.LastErrorMessage()},
                                            source.LastErrorPath(), source.ShellPath());
}

// Moves or copies source into target; the message, empty on success.
std::string TransferStep(FolderItem& source, FolderItem target, Transfer kind,
                         const CopyProgress& progress = {}, CopyCheck* check = nullptr) {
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
                                           : source.CopyFileTo(target, progress, check);
        if (!done) return FailureMessage(source);
    }
    if (message.empty()) return message;
    return message + " " + source.ShellPath();
}

bool IsMediaFolder(const std::optional<FolderItem>& folder) {
    return folder && mt::IsMediaFolder(*folder);
}

// Why a file is not to be moved or copied at all, or nothing: the media folder's databases
// stay in it whatever a record names, and a file the scan saw but that is gone when its turn
// comes is said to be gone (one the scan already found missing is left in silence).
std::string Refusal(const MediaFile& media, bool moving) {
    if (moving && IsDatabaseFileName(media.file->NameView())) {
        return "Error: A media database is never moved " + media.file->ShellPath();
    }
    return {};
}

std::string GoneMessage(const MediaFile& media) {
    if (!media.facts || !media.facts->exists) return {};
    return "Error 101: File not found. " + media.file->ShellPath();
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
    if (!entry || entry->isFolder || entry->isSpecial || !listings.IsRealFolder(target)) {
        return std::nullopt;
    }
    const DirEntry* sidecar = listings.Entry(from, SidecarName(name));
    const bool sidecarListed =
        sidecar && !sidecar->isFolder && !sidecar->isSymlink && !sidecar->isSpecial;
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
    landed.clear();
    if (!file) return;
    auto parent = file->Parent();
    if (!IsMediaFolder(parent)) return;
    if (error = Refusal(*this, true); !error.empty()) return;
    const FolderItem target = folders.Find(*parent, SiftedFolderName());
    if (auto quick = QuickMoveStep(*file, *parent, target, folders.listings())) {
        error = *quick;
    } else if (!file->Exists()) {
        error = GoneMessage(*this);
        return;
    } else {
        error = TransferStep(*file, target, Transfer::Move);
    }
    NoteMoved(target);
}

void MediaFile::UnsiftFile() {
    FolderListings listings;
    UnsiftFile(listings);
}

void MediaFile::UnsiftFile(FolderListings& listings) {
    error.clear();
    landed.clear();
    if (!file) return;
    auto parent = file->Parent();
    if (!parent) return;
    auto mediaFolder = parent->Parent();
    if (!IsMediaFolder(mediaFolder)) return;
    if (error = Refusal(*this, true); !error.empty()) return;
    if (auto quick = QuickMoveStep(*file, *parent, *mediaFolder, listings)) {
        error = *quick;
    } else if (!file->Exists()) {
        error = GoneMessage(*this);
        return;
    } else {
        error = TransferStep(*file, *mediaFolder, Transfer::Move);
    }
    NoteMoved(*mediaFolder);
}

void MediaFile::NoteMoved(const FolderItem& target) {
    if (!error.empty()) return;
    landed = target.Child(file->Name()).ShellPath();
    // Gone from where the record names it, by this very move: nothing there to copy or move
    // until a scan finds it where it went, and no file that went missing.
    if (facts && facts->exists) facts->exists = false;
}

std::optional<std::string> MediaFile::SiftDestination(SiftedFolderFinder& folders) const {
    if (!file || !FileExists() || IsDatabaseFileName(file->NameView())) return std::nullopt;
    auto parent = file->Parent();
    if (!IsMediaFolder(parent)) return std::nullopt;
    return folders.Find(*parent, SiftedFolderName()).Child(file->Name()).ShellPath();
}

std::optional<std::string> MediaFile::UnsiftDestination() const {
    if (!file || !FileExists() || IsDatabaseFileName(file->NameView())) return std::nullopt;
    auto parent = file->Parent();
    auto mediaFolder = parent ? parent->Parent() : std::nullopt;
    if (!IsMediaFolder(mediaFolder)) return std::nullopt;
    return mediaFolder->Child(file->Name()).ShellPath();
}

std::optional<std::string> MediaFile::CopyDestination(const FolderItem& target) const {
    if (!file || !FileExists()) return std::nullopt;
    return target.Child(file->Name()).ShellPath();
}

void MediaFile::CopyFile(const FolderItem& target, const CopyProgress& copyProgress,
                         CopyCheck* check) {
    error.clear();
    landed.clear();
    if (!file) return;
    if (!file->Exists()) {
        error = GoneMessage(*this);
        return;
    }
    error = TransferStep(*file, target, Transfer::Copy, copyProgress, check);
    if (error.empty()) landed = target.Child(file->Name()).ShellPath();
}

}  // namespace mt
