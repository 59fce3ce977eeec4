/*
 * Holds FolderItem's path rules: normalizing, joining, naming the last component, walking up to a
 * volume's top folder and building the Mac colon path, plus queries that forward to the
 * FileSystem. Items made by Child and Parent go through the private constructor, so they share the
 * root string and file system of the item they came from. An item made from an invalid name
 * carries invalid_, and its queries then return empty results without asking the disk.
 */
#include "platform/folder_item.h"

#include <algorithm>
#include <filesystem>

#include "platform/mac/mac_metadata.h"

namespace mt {

namespace {

// Strips every trailing slash but keeps "/" itself: "/a/b//" becomes "/a/b".
std::string Normalized(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Unlike IsPlainEntryName, "/" is allowed: Child turns it into ":" before the name reaches the
// path.
bool IsInvalidName(const Bytes& name) {
    return name.empty() || name == "." || name == ".." || name.find('\0') != Bytes::npos;
}

FileError InvalidNameError() { return {kInvalidNameCode, "Invalid name"}; }

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    // Avoids a doubled slash: JoinPath("/", "x") is "/x"; an empty folder also gives "/x".
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string LastComponent(const std::string& path) { return std::string(LastComponentView(path)); }

std::string_view LastComponentView(std::string_view path) {
    // The root keeps "/" as its name instead of the empty text after its slash; "/a/" would still
    // give an empty name, which normalized paths avoid.
    if (path == "/") return path;
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

FolderItem::FolderItem(std::string path, std::string volumeRoot, FileSystem& fs)
    : path_(Normalized(std::move(path))),
      volumeRoot_(std::make_shared<const std::string>(Normalized(std::move(volumeRoot)))),
      fs_(&fs) {}

// The root's shared_ptr is shared, not copied; normalizedPath must already be normalized.
FolderItem::FolderItem(std::string normalizedPath, const FolderItem& sameVolume)
    : path_(std::move(normalizedPath)), volumeRoot_(sameVolume.volumeRoot_), fs_(sameVolume.fs_) {}

const std::string& FolderItem::VolumeRoot() const {
    static const std::string none;  // an item moved from
    // A moved-from item has a null volumeRoot_ and reports an empty root.
    return volumeRoot_ ? *volumeRoot_ : none;
}

FolderItem FolderItem::Volume(const std::string& path, FileSystem& fs) {
    return FolderItem(path, path, fs);
}

FolderItem FolderItem::OnItsVolume(const std::string& path, FileSystem& fs) {
    std::string root = Normalized(path);
    const FileInfo info = fs.Stat(root);
    // A device of 0 is taken as unknown. Otherwise the walk climbs while the parent reports the
    // same device: for "/mnt/usb/a", with "/mnt/usb" on its own device, it stops at "/mnt/usb".
    if (info.device) {
        while (root != "/") {
            const size_t slash = root.rfind('/');
            // A relative path with no slash left ends the walk where it is.
            if (slash == std::string::npos) break;
            const std::string up = slash == 0 ? "/" : root.substr(0, slash);
            if (fs.Stat(up).device != info.device) break;
            root = up;
        }
    } else if (info.exists) {
        // Where the file system tells no devices, the volume is the path's root ("C:/").
        auto text = std::filesystem::u8path(root).root_path().u8string();
        // A relative path has an empty root_path and keeps itself as root.
        if (!text.empty()) root.assign(text.begin(), text.end());
    }
    return FolderItem(path, root, fs);
}

FileInfo FolderItem::Info() const {
    // An invalid item reports a default FileInfo, so Exists, IsFolder and IsSymlink are false.
    if (invalid_) return {};
    return fs_->Stat(path_);
}

bool FolderItem::Exists() const { return Info().exists; }
bool FolderItem::IsFolder() const { return Info().isFolder; }
bool FolderItem::IsSymlink() const { return Info().isSymlink; }
Bytes FolderItem::Name() const { return LastComponent(path_); }

std::string_view FolderItem::NameView() const { return LastComponentView(path_); }

std::optional<FolderItem> FolderItem::Parent() const {
    // The comparison with VolumeRoot holds because both strings are normalized.
    if (path_ == VolumeRoot() || path_ == "/" || path_.empty()) return std::nullopt;
    size_t slash = path_.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    // "/a" goes up to "/", and "/a//b" to "/a/", which Normalized turns into "/a".
    std::string up = slash == 0 ? "/" : path_.substr(0, slash);
    return FolderItem(Normalized(std::move(up)), *this);
}

FolderItem FolderItem::Child(const Bytes& name) const {
    // Made for every record of a database: the path is built in one allocation, and the
    // folder's path and root are normalized already.
    std::string path;
    path.reserve(path_.size() + 1 + name.size());
    path = path_;
    // Keeps the root from becoming "//name".
    if (path.empty() || path.back() != '/') path.push_back('/');
    const size_t start = path.size();
    path.append(name);
    // Only the name part is rewritten: a name "a/b" becomes the entry "a:b".
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(start), path.end(), '/', ':');
    FolderItem child(std::string(), *this);
    // A child of an invalid item is invalid too.
    child.invalid_ = invalid_ || IsInvalidName(name);
    // Keep an empty name visible as such instead of naming the folder itself.
    child.path_ = child.invalid_ ? std::move(path) : Normalized(std::move(path));
    return child;
}

bool FolderItem::CreateAsFolder() {
    // An invalid item never reaches the disk.
    SetError(invalid_ ? InvalidNameError() : fs_->CreateFolder(path_));
    return lastError_.ok();
}

std::string FolderItem::VolumeName() const { return LastComponent(VolumeRoot()); }

std::string FolderItem::ColonPath() const {
    std::string result = BareColonPath();
    // Asks the disk through IsFolder; a volume's top already ends in ":" and gets no second one.
    if (result.back() != ':' && IsFolder()) result += ":";
    return result;
}

std::string FolderItem::BareColonPath() const {
    std::string result = VolumeName();
    // A ":" in a name on disk is a "/" in the Mac's colon form.
    for (char& c : result) {
        if (c == ':') c = '/';
    }
    result += ":";
    std::string relative;
    const std::string& root = VolumeRoot();
    // Under the root, the rest begins with "/"; a path outside the root is taken whole.
    if (path_.size() > root.size() && path_.compare(0, root.size(), root) == 0) {
        relative = path_.substr(root.size());
    } else if (path_ != root) {
        relative = path_;
    }
    bool first = true;
    size_t start = 0;
    // Empty components from leading or doubled slashes are skipped; for root "/Volumes/Disk" and
    // path "/Volumes/Disk/Music/a:b", the result is "Disk:Music:a/b".
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        std::string component = relative.substr(start, end - start);
        if (!component.empty()) {
            // A ":" in a name on disk is a "/" in the Mac's colon form.
            for (char& c : component) {
                if (c == ':') c = '/';
            }
            if (!first) result += ":";
            result += component;
            first = false;
        }
        start = end + 1;
    }
    return result;
}

std::string FolderItem::FolderColonPath() const {
    std::string result = BareColonPath();
    // Unlike ColonPath, no Stat is made: the ":" is added unconditionally unless already there.
    if (result.back() != ':') result += ":";
    return result;
}

std::optional<TimePoint> FolderItem::CreationDate() const {
    FileInfo info = Info();
    // A missing entry gives no date rather than a default time point.
    if (!info.exists) return std::nullopt;
    return info.created;
}

uint64_t FolderItem::Length() const { return Info().size; }

uint64_t FolderItem::ResourceForkLength() const {
    return invalid_ ? 0 : mt::ResourceForkLength(*fs_, path_);
}

Bytes FolderItem::MacType() const { return invalid_ ? Bytes() : ReadMacType(*fs_, path_); }

std::optional<Bytes> FolderItem::ResourceFork() const {
    if (invalid_) return std::nullopt;
    return ReadResourceFork(*fs_, path_);
}

std::unique_ptr<ReadableFile> FolderItem::OpenData() const {
    if (invalid_) return nullptr;
    FileError error;
    return fs_->OpenRead(path_, &error);
}

int FolderItem::Count() const {
    // An invalid item counts no entries without listing.
    if (invalid_) return 0;
    return static_cast<int>(fs_->List(path_).size());
}

}  // namespace mt
