#pragma once
// A reference to a file or folder by path; the entry it names need not exist. It remembers
// the top folder of the volume it was made from, for the colon path and the volume name,
// and the result of its last move, copy or folder creation.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace mt {

// Told after each piece of a copy's data is written: bytes written so far, and of how many.
using CopyProgress = std::function<void(uint64_t done, uint64_t total)>;

// What a verified copy does with the bytes: Source is given each piece as it is read from the
// source and written, and, once the copy is flushed, ReadBack each piece as it is read again
// from the target device; the copy gets its name only when Matches says the two agree.
class CopyCheck {
public:
    virtual ~CopyCheck() = default;
    virtual void Source(const char* data, size_t count) = 0;
    virtual void ReadBack(const char* data, size_t count) = 0;
    virtual bool Matches() const = 0;
    // Whether the copy is read back from the device at all (a copy the user asked not to
    // verify is only hashed).
    virtual bool ReadsBack() const { return true; }
};

class FolderItem {
public:
    // path on the volume whose top folder is volumeRoot (both absolute, "/" separators), in fs.
    FolderItem(std::string path, std::string volumeRoot, FileSystem& fs);
    // A volume's top folder, or a folder given as one.
    static FolderItem Volume(const std::string& path, FileSystem& fs);
    // Any folder; its volume's top is the highest folder above it on the same file system
    // (the same device, as fs tells). A path that names nothing is its own volume's top.
    static FolderItem OnItsVolume(const std::string& path, FileSystem& fs);

    // What the entry is, in one look: exists, folder, link, size, date. Nothing for a name
    // that leads nowhere.
    FileInfo Info() const;
    bool Exists() const;
    // A real folder; a symbolic link to one is not.
    bool IsFolder() const;
    bool IsSymlink() const;
    Bytes Name() const;
    // The same name as a view into this reference's path, valid while the reference lives.
    std::string_view NameView() const;
    // None for the volume's top folder.
    std::optional<FolderItem> Parent() const;
    // The entry of that name inside this folder, whether or not it exists. A "/" in the name
    // stands for ":" (as the Mac shows it); an empty name, ".", ".." or one holding a NUL byte
    // gives a reference that never exists and on which every operation fails.
    FolderItem Child(const Bytes& name) const;

    // Each sets the last error (0 on success) and what it is about (LastErrorPath).
    bool CreateAsFolder();
    // Moves this file into folder under its name, with its AppleDouble sidecar. Never
    // replaces an entry of the same name, and never moves a folder, a link or a special file.
    // The reference keeps naming the old place. The sidecar goes first and the file follows
    // it: when the file cannot follow, the sidecar goes back. A process killed between the two
    // leaves the sidecar in folder and the file where it was, which the next scan of the media
    // folder puts together again (ReuniteSidecars).
    bool MoveFileTo(const FolderItem& folder);
    // MoveFileTo for a batch that has just listed this file's folder: the listing showed this
    // entry as no folder (and its sidecar as a plain file when sidecarListed), and the caller
    // knows folder to be a real folder. The rename is the only question asked of the disk.
    // Moved: done, with the sidecar. Failed: nothing moved, the last error says why (as
    // MoveFileTo would; a file gone since the listing is "not found"). Unsure: nothing
    // happened, the target folder was missing or no folder; ask MoveFileTo.
    enum class QuickMove { Moved, Failed, Unsure };
    QuickMove MoveListedFileTo(const FolderItem& folder, bool sidecarListed);
    // Copies this file, its extended attributes and its sidecar into folder under its name,
    // with its modification date and permission bits. The file is opened once: its data and
    // its attributes come from that open file, and a file whose length or date changes while
    // it is copied, or whose name comes to name another file, is not copied (the reason says
    // so). Mac metadata that the target does not take as extended attributes (a file system
    // without them), or that this file keeps elsewhere (Linux's HFS+ "name/rsrc"), goes into a
    // sidecar "._name" beside the copy, so none is lost; a sidecar larger than any real one
    // (kMostSidecarBytes) is reported, not read. The data goes to a hidden temporary in
    // folder (TemporaryName, held while this copy runs) and gets its name only when complete
    // and its sidecar is in place, so a failure never leaves a partial file, or a file
    // without its metadata, under the name; a copy removes what it made, and only that. Never
    // replaces an entry of the same name; a sidecar alone at the target with the very bytes
    // this copy would place (left by an interrupted copy of this file) is taken as placed.
    // progress, when given, is told after each piece of the data. With check, every byte
    // passes through it, and the flushed copy is read back from the device before it gets
    // its name; a copy whose read-back differs is removed and reported.
    bool CopyFileTo(const FolderItem& folder, const CopyProgress& progress = {},
                    CopyCheck* check = nullptr);
    int LastErrorCode() const { return lastError_.code; }
    const std::string& LastErrorMessage() const { return lastError_.message; }
    // The path the last error is about: this file's, or the target's, its folder's or a
    // sidecar's where the failure lay there.
    const std::string& LastErrorPath() const {
        return lastErrorPath_.empty() ? path_ : lastErrorPath_;
    }

    // The path as a shell takes it ("/" separators, nothing escaped).
    const std::string& ShellPath() const { return path_; }
    // Volume name, then each folder, ":" separated; a folder's path ends with ":".
    std::string ColonPath() const;
    // The same for a reference known to name a folder (the parent of a file), without asking
    // the disk.
    std::string FolderColonPath() const;
    std::string VolumeName() const;
    const std::string& VolumeRoot() const;

    std::optional<TimePoint> CreationDate() const;
    uint64_t Length() const;
    uint64_t ResourceForkLength() const;
    Bytes MacType() const;
    std::optional<Bytes> ResourceFork() const;
    // Opens the data fork for reading; nullptr when it cannot be opened.
    std::unique_ptr<ReadableFile> OpenData() const;
    // The number of entries of the folder, hidden ones included.
    int Count() const;
    // False for a reference made from a name that can name nothing (see Child).
    bool IsValid() const { return !invalid_; }

    FileSystem& fileSystem() const { return *fs_; }

private:
    // An item on the volume and file system of sameVolume.
    FolderItem(std::string normalizedPath, const FolderItem& sameVolume);
    // The last error, about this file or, where given, about another path.
    void SetError(FileError error, std::string about = {}) {
        lastError_ = std::move(error);
        lastErrorPath_ = std::move(about);
    }
    // The colon path without the final ":" of a folder.
    std::string BareColonPath() const;
    FileError ReasonOfNotFound(FileError error, const std::string& folder) const;

    std::string path_;
    // Shared by every item made from this one: a catalogue holds an item per media file.
    std::shared_ptr<const std::string> volumeRoot_;
    FileSystem* fs_;
    bool invalid_ = false;
    FileError lastError_;
    std::string lastErrorPath_;
};

// Joins a folder path and a name with one "/".
std::string JoinPath(const std::string& folder, const std::string& name);
// The last component of a path ("/" for the root).
std::string LastComponent(const std::string& path);
// The same as a view into path.
std::string_view LastComponentView(std::string_view path);

}  // namespace mt
