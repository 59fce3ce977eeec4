// Copying a file with its metadata: the source opened once and read whole from that open
// file, the copy written to a held temporary, its sidecar placed first and the file named
// last, so that nothing partial, and no file without its metadata, ever has the name.

#include <algorithm>
#include <cerrno>

#include "platform/folder_item.h"
#include "platform/hooks.h"
#include "platform/mac/apple_double.h"
#include "platform/mac/mac_metadata.h"
#include "platform/temporary_names.h"

namespace mt {

namespace {

// The piece a copy reads and writes at a time, and after which it tells its progress: large
// enough that a call's cost vanishes beside the bytes, small enough that the bar moves many
// times a second on the slowest disk (a piece is 10 ms at 100 MB/s).
constexpr size_t kCopyChunk = 1 << 20;

// Why a copy failed, and what the failure is about.
struct Failure {
    FileError error;
    std::string about;  // empty: the source file
    bool ok() const { return error.ok(); }
};

Failure AtSource(FileError error) { return {std::move(error), {}}; }
Failure At(const std::string& path, FileError error) { return {std::move(error), path}; }

// A file written under a temporary name, removed again unless it got its real name.
struct Temporary {
    FileSystem* fs = nullptr;
    std::string path;
    std::unique_ptr<WritableFile> file;  // held open, and so held, until named or removed
    bool named = false;

    Temporary() = default;
    Temporary(Temporary&&) = default;
    Temporary& operator=(Temporary&&) = default;
    ~Temporary() {
        if (!fs || named || path.empty()) return;
        file.reset();
        fs->Remove(path);
    }
};

// A new temporary in folder for a file of that name, or the reason there is none.
Failure MakeTemporary(FileSystem& fs, const std::string& folder, const std::string& name,
                      Temporary& temporary) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        FileError error;
        const std::string path = JoinPath(folder, TemporaryName(name));
        auto file = fs.CreateTemporary(path, &error);
        if (file) {
            temporary.fs = &fs;
            temporary.path = path;
            temporary.file = std::move(file);
            return {};
        }
        if (error.code == kFileExistsCode) continue;
        const FileInfo into = fs.Stat(folder);
        if (error.code == kFileNotFoundCode && !into.isFolder) {
            error.code = kDestinationMissingCode;
        }
        return At(folder, std::move(error));
    }
    return At(folder, ErrorFromSystem(EEXIST));
}

// Copies the data of in into the temporary, telling progress after each piece. A failure to
// read is about the source, a failure to write about the target.
Failure CopyData(ReadableFile& in, WritableFile& out, const std::string& target,
                 const CopyProgress& progress, CopyCheck* check) {
    std::string buffer;
    const uint64_t length = in.Length();
    uint64_t position = 0;
    while (position < length) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kCopyChunk, length - position));
        size_t got = 0;
        FileError error;
        // The kernel copies where it can (unless the bytes must be checked); otherwise the
        // piece passes through the buffer.
        if (!check && out.CopyFrom(in, position, want, got, error)) {
            if (!error.ok()) return At(target, std::move(error));
        } else {
            if (buffer.empty()) buffer.resize(kCopyChunk);
            got = in.ReadAt(position, buffer.data(), want);
            if (got > 0 && check) check->Source(buffer.data(), got);
            if (got > 0) {
                error = out.Write(buffer.data(), got);
                if (!error.ok()) return At(target, std::move(error));
            }
        }
        if (got == 0) {
            return AtSource(
                {kOtherErrorBase + EIO, "The source file could not be read to its end"});
        }
        position += got;
        if (progress) progress(position, length);
        // Asked for during the progress's turn of the event loop: the temporary goes.
        if (StopRequested() && position < length) {
            return AtSource({kStoppedCode, "Stopped by the user"});
        }
    }
    return {};
}

// Reads the flushed copy at path back from the device into check; a failure is about the
// target.
Failure ReadBack(FileSystem& fs, const std::string& path, uint64_t length,
                 const std::string& target, CopyCheck& check) {
    FileError error;
    auto back = fs.OpenRead(path, &error);
    if (!back) return At(target, std::move(error));
    back->ForgetCachedData();
    if (back->Length() != length) {
        return At(target, {kOtherErrorBase + EIO, "The copy on the target has another length"});
    }
    std::string buffer(kCopyChunk, '\0');
    for (uint64_t position = 0; position < length;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kCopyChunk, length - position));
        const size_t got = back->ReadAt(position, buffer.data(), want);
        if (got == 0) {
            return At(target, {kOtherErrorBase + EIO, "The copy could not be read back"});
        }
        check.ReadBack(buffer.data(), got);
        position += got;
        // A copy read back to its end is proven; it is finished rather than thrown away.
        if (StopRequested() && position < length) {
            return AtSource({kStoppedCode, "Stopped by the user"});
        }
    }
    if (!check.Matches()) {
        return At(target, {kOtherErrorBase + EIO,
                           "The copy read back from the target differs from the source"});
    }
    return {};
}

// Copies the user extended attributes of the open source onto target (or, where the platform
// cannot ask an open file, those of the source's path). Gives the Finder info and the
// resource fork that target refused, and notes which of them it took.
AppleDouble CopyAttributes(FileSystem& fs, ReadableFile& in, const std::string& source,
                           const std::string& target, bool& finderInfoTaken, bool& forkTaken) {
    AppleDouble refused;
    std::optional<std::vector<std::string>> names = in.AttributeNames();
    const bool fromOpenFile = names.has_value();
    if (!fromOpenFile) names = fs.ListAttributes(source);
    for (const auto& name : *names) {
        // Only user metadata travels; security labels belong to the machine.
        if (name.rfind("security.", 0) == 0 || name.rfind("system.", 0) == 0 ||
            name.rfind("trusted.", 0) == 0) {
            continue;
        }
        auto value = fromOpenFile ? in.AttributeValue(name) : fs.GetAttribute(source, name);
        if (!value) continue;
        const bool taken = fs.SetAttribute(target, name, *value).ok();
        if (IsFinderInfoAttribute(name)) {
            if (taken) finderInfoTaken = true;
            if (!taken && !refused.finderInfo) refused.finderInfo = std::move(value);
        } else if (IsResourceForkAttribute(name)) {
            if (taken) forkTaken = true;
            if (!taken && !refused.resourceFork) refused.resourceFork = std::move(value);
        }
    }
    return refused;
}

// The sidecar beside a source file: its bytes, parsed, and its dates; none where there is no
// plain file of that name.
struct SourceSidecar {
    bool present = false;
    Bytes bytes;
    std::optional<AppleDouble> parsed;
    std::optional<OpenFileState> state;
};

Failure ReadSourceSidecar(FileSystem& fs, const std::string& path, SourceSidecar& sidecar) {
    const FileInfo info = fs.Stat(path);
    if (!info.exists || info.isFolder || info.isSymlink || info.isSpecial) return {};
    if (info.size > kMostSidecarBytes) {
        return At(path,
                  {kOtherErrorBase + EFBIG, "A sidecar larger than any real one (" +
                                                std::to_string(info.size) + " bytes) is not read"});
    }
    FileError error;
    auto in = fs.OpenRead(path, &error);
    if (!in) {
        // Taken away since the look above: there is none.
        if (error.code == kFileNotFoundCode) return {};
        return At(path, std::move(error));
    }
    const uint64_t length = std::min<uint64_t>(in->Length(), kMostSidecarBytes);
    sidecar.bytes.resize(static_cast<size_t>(length));
    sidecar.bytes.resize(length ? in->ReadAt(0, sidecar.bytes.data(), sidecar.bytes.size()) : 0);
    sidecar.present = true;
    sidecar.parsed = ParseAppleDouble(sidecar.bytes);
    sidecar.state = in->State();
    return {};
}

// Writes bytes to a new temporary in folder for the file name, with the dates and
// permission bits of state, flushed; a failure is about the file the temporary stands for.
Failure WriteTemporary(FileSystem& fs, const std::string& folder, const std::string& name,
                       const Bytes& bytes, const std::optional<OpenFileState>& state,
                       Temporary& temporary) {
    if (Failure made = MakeTemporary(fs, folder, name, temporary); !made.ok()) return made;
    FileError error = temporary.file->Write(bytes.data(), bytes.size());
    if (error.ok() && state) error = temporary.file->TakeDatesAndPermissions(*state);
    if (error.ok()) error = temporary.file->Finish();
    if (!error.ok()) return At(JoinPath(folder, name), std::move(error));
    return {};
}

// The bytes of a file at path, when it is a plain file no larger than limit.
std::optional<Bytes> SmallFileBytes(FileSystem& fs, const std::string& path, uint64_t limit) {
    const FileInfo info = fs.Stat(path);
    if (!info.exists || info.isFolder || info.isSymlink || info.isSpecial || info.size > limit) {
        return std::nullopt;
    }
    return ReadWholeFile(fs, path);
}

}  // namespace

bool FolderItem::CopyFileTo(const FolderItem& folder, const CopyProgress& progress,
                            CopyCheck* check) {
    if (invalid_ || folder.invalid_) {
        SetError({kInvalidNameCode, "Invalid name"});
        return false;
    }
    const std::string name = Name();
    const std::string target = JoinPath(folder.path_, name);
    auto fail = [this](Failure failure) {
        SetError(std::move(failure.error), std::move(failure.about));
        return false;
    };
    if (fs_->Stat(target).exists) return fail(AtSource({kFileExistsCode, "File exists"}));

    // The source is opened once: its data, its attributes and its dates all come from that
    // open file, whatever its name comes to name meanwhile.
    FileError error;
    auto in = fs_->OpenRead(path_, &error);
    if (!in) return fail(AtSource(std::move(error)));
    const std::optional<OpenFileState> before = in->State();
    SourceSidecar own;
    if (Failure read = ReadSourceSidecar(*fs_, SidecarPath(path_), own); !read.ok()) {
        return fail(std::move(read));
    }
    // The sidecar read is the one beside the file opened only while the name still names it.
    if (before && !before->SameFileAs(fs_->Stat(path_))) {
        return fail(AtSource({kFileNotFoundCode, "The file was moved away while it was opened"}));
    }

    Temporary data;
    if (Failure made = MakeTemporary(*fs_, folder.path_, name, data); !made.ok()) {
        return fail(std::move(made));
    }
    if (Failure copied = CopyData(*in, *data.file, target, progress, check); !copied.ok()) {
        return fail(std::move(copied));
    }
    if (before) data.file->TakeDatesAndPermissions(*before);
    if (error = data.file->Finish(); !error.ok()) return fail(At(target, std::move(error)));
    if (check && check->ReadsBack()) {
        if (Failure differs = ReadBack(*fs_, data.path, in->Length(), target, *check);
            !differs.ok()) {
            return fail(std::move(differs));
        }
    }
    // A file still being written, or replaced, while it was copied would be a copy of no
    // moment of it.
    const std::optional<OpenFileState> after = in->State();
    if (before && after && !after->Unchanged(*before)) {
        return fail(AtSource(
            {kOtherErrorBase + EAGAIN, "The file changed while it was copied: it was not copied"}));
    }

    bool finderInfoTaken = false, forkTaken = false;
    AppleDouble unplaced = CopyAttributes(*fs_, *in, path_, data.path, finderInfoTaken, forkTaken);
    const AppleDouble ownParsed = own.parsed.value_or(AppleDouble{});
    // Metadata that neither the attributes nor the sidecar carry (an HFS+ fork, macOS's own)
    // must reach the copy too.
    if (!finderInfoTaken && !unplaced.finderInfo && !ownParsed.finderInfo) {
        unplaced.finderInfo = ReadFinderInfo(*fs_, path_);
    }
    if (!forkTaken && !unplaced.resourceFork && !ownParsed.resourceFork) {
        unplaced.resourceFork = ReadResourceFork(*fs_, path_);
    }
    const bool makeSidecar = unplaced.finderInfo || unplaced.resourceFork;

    // The sidecar gets its name first and the data last, so that the file never appears
    // under its name without its metadata; a copy whose sidecar cannot follow is not made.
    const std::string sidecarTarget = SidecarPath(target);
    Temporary sidecar;
    if (makeSidecar || own.present) {
        Bytes bytes = own.bytes;
        if (makeSidecar) {
            // The file's own sidecar with what did not fit laid over it; entries other than
            // the Finder info and the fork are not kept then.
            AppleDouble merged = ownParsed;
            if (unplaced.finderInfo) merged.finderInfo = std::move(unplaced.finderInfo);
            if (unplaced.resourceFork) merged.resourceFork = std::move(unplaced.resourceFork);
            bytes = EncodeAppleDouble(merged);
        }
        const bool leftHere = fs_->Stat(sidecarTarget).exists;
        if (leftHere) {
            // Alone at the target with the very bytes this copy would place, it is what an
            // interrupted copy of this file placed: taken as placed. Anything else is in the way.
            if (SmallFileBytes(*fs_, sidecarTarget, kMostSidecarBytes) != bytes) {
                return fail(At(sidecarTarget, {kFileExistsCode, "File exists"}));
            }
        } else {
            const std::optional<OpenFileState> dates = own.present ? own.state : before;
            if (Failure written =
                    WriteTemporary(*fs_, folder.path_, SidecarName(name), bytes, dates, sidecar);
                !written.ok()) {
                return fail(std::move(written));
            }
            if (error = fs_->Rename(sidecar.path, sidecarTarget); !error.ok()) {
                return fail(At(sidecarTarget, std::move(error)));
            }
            sidecar.named = true;
        }
    }
    error = fs_->Rename(data.path, target);
    if (!error.ok()) {
        // The sidecar this copy placed goes with the failed copy; one it found stays.
        if (sidecar.named) fs_->Remove(sidecarTarget);
        return fail(At(target, std::move(error)));
    }
    data.named = true;
    SetError({});
    return true;
}

}  // namespace mt
