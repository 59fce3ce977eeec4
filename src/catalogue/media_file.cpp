#include "catalogue/media_file.h"

#include "catalogue/media_names.h"
#include "platform/date_text.h"
#include "platform/text.h"

namespace mt {

double MediaFile::GetSize() {
    if (!file) return 0;
    if (facts) return static_cast<double>(facts->Size());
    const FileInfo info = file->Info();
    if (!info.exists) return 0;
    return static_cast<double>(info.size) + static_cast<double>(file->ResourceForkLength());
}

Bytes MediaFile::GetName() const { return file ? file->Name() : Bytes(); }

std::optional<TimePoint> MediaFile::GetDate() const {
    if (!file) return std::nullopt;
    if (facts) return facts->exists ? facts->created : std::nullopt;
    return file->CreationDate();
}

bool MediaFile::FileExists() const {
    if (!file) return false;
    if (facts) return facts->exists;
    return file->Exists();
}

std::string MediaFile::GetDateString() const {
    auto date = GetDate();
    return date ? ShortDateTimeText(*date) : std::string();
}

std::string MediaFile::GetVolume() const {
    if (!file) return {};
    auto parent = file->Parent();
    if (!parent) return {};
    // The parent of a file is a folder: its colon path ends with ":" without asking.
    std::string parentPath = parent->FolderColonPath();
    // The parent's colon path starts with the same volume name as the file's own.
    static const std::string mxf =
        ":" + std::string(kAvidMediaFilesName) + ":" + std::string(kMxfFolderName) + ":";
    if (ContainsIgnoringCase(parentPath, ":" + Bytes(kMediaFolderName) + ":") ||
        ContainsIgnoringCase(parentPath, mxf)) {
        return parentPath.substr(0, parentPath.find(':'));
    }
    return parentPath;
}

}  // namespace mt
