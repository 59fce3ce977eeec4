#pragma once
// The one seam between MacTarnwick and the file system. Every listing, metadata read,
// move, copy and folder creation goes through a FileSystem, so that tests can wrap the
// real one and make any single call fail. RealFileSystem() is the one the program uses.
//
// Threads: every call of a FileSystem may be made from several threads at once, for
// different paths (a scan gathers on every core, a listing is made meanwhile). The real one
// keeps no state between calls but a cache behind a lock (files found without extended
// attributes); a test double that records calls must lock what it records. A ReadableFile or
// WritableFile belongs to one thread at a time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_facts.h"
#include "platform/text.h"

namespace mt {

class FolderFacts;

// Result of a file operation. code is 0 on success, one of the codes 100 to 105 for the
// failures the catalogue names, kFileExistsCode when the target name is taken, and
// kOtherErrorBase + the system's error number otherwise; message is the system's own text.
struct FileError {
    int code = 0;
    std::string message;
    bool ok() const { return code == 0; }
};

constexpr int kDestinationMissingCode = 100;
constexpr int kFileNotFoundCode = 101;
constexpr int kAccessDeniedCode = 102;
constexpr int kOutOfMemoryCode = 103;
constexpr int kFileInUseCode = 104;
constexpr int kInvalidNameCode = 105;
constexpr int kFileExistsCode = 183;
// The user stopped the work; what it was doing was undone.
constexpr int kStoppedCode = 190;
constexpr int kOtherErrorBase = 1000;

// Turns a system error number into a FileError. The only place where that happens.
FileError ErrorFromSystem(int errnum);

struct FileInfo {
    bool exists = false;
    bool isFolder = false;   // a real folder, not a link to one
    bool isSymlink = false;  // the entry itself is a symbolic link
    // A pipe, socket or device: no file to read, move or copy, whatever its name says.
    bool isSpecial = false;
    uint64_t size = 0;
    std::optional<TimePoint> created;
    // The mounted file system that holds the entry; nullopt where the platform does not say.
    std::optional<uint64_t> device;
    // Which file of that file system it is; nullopt where the platform does not say.
    std::optional<uint64_t> inode;
};

// What an open file is now: for giving a copy the original's dates and permission bits, and
// for telling whether the file changed, or another took its name, while it was read.
struct OpenFileState {
    uint64_t length = 0;
    std::optional<TimePoint> modified;
    std::optional<TimePoint> created;  // where the file system keeps a birth time
    uint32_t permissions = 0644;       // the read, write and execute bits of owner, group, others
    std::optional<uint64_t> device;
    std::optional<uint64_t> inode;

    // The same file (where both tell which), unchanged in length and modification date.
    bool Unchanged(const OpenFileState& earlier) const {
        return length == earlier.length && modified == earlier.modified &&
               device == earlier.device && inode == earlier.inode;
    }
    // Whether info names this very file, where both tell.
    bool SameFileAs(const FileInfo& info) const {
        return info.exists &&
               (!inode || !info.inode || (*inode == *info.inode && device == info.device));
    }
};

// A hold on a folder against other processes (of this program or any that takes the same
// kind of hold): released when the object goes, or when the process ends however it ends.
class FolderHold {
public:
    virtual ~FolderHold() = default;
};

// One line of the system's table of mounted file systems, as it stands there.
struct MountEntry {
    std::string device;      // what identifies the mounted file system ("8:1", "/dev/sda1")
    std::string mountPoint;  // the folder it is mounted on, unescaped
    std::string type;        // the file-system type ("ext4", "vfat", "cifs", "apfs", ...)
};

struct DirEntry {
    Bytes name;
    bool isFolder = false;
    bool isSymlink = false;
    bool isSpecial = false;  // a pipe, socket or device (FileInfo::isSpecial)
};

// A file opened for reading. ReadAt gives fewer bytes than asked near the end, none past it.
class ReadableFile {
public:
    virtual ~ReadableFile() = default;
    virtual uint64_t Length() const = 0;
    virtual size_t ReadAt(uint64_t position, char* buffer, size_t count) = 0;
    // The open file as it is now; nullopt where the platform cannot tell.
    virtual std::optional<OpenFileState> State() const { return std::nullopt; }
    // The extended attributes of the open file, so that its metadata is read from the file
    // whose data is read, whatever its path names meanwhile; nullopt where they can only be
    // asked by path (FileSystem::ListAttributes, GetAttribute).
    virtual std::optional<std::vector<std::string>> AttributeNames() { return std::nullopt; }
    virtual std::optional<Bytes> AttributeValue(const std::string& name) {
        (void)name;
        return std::nullopt;
    }
    // Drops what the system keeps in memory of the file's data, where it can, so that the
    // reads that follow come from the device (of data already flushed).
    virtual void ForgetCachedData() {}
};

// A new file being written. Nothing is durable until Finish succeeds.
class WritableFile {
public:
    virtual ~WritableFile() = default;
    virtual FileError Write(const char* data, size_t count) = 0;
    // Appends count bytes of source, from position on, without passing them through this
    // process, where the platform can (the kernel copies, or the file system shares the
    // blocks). False when it cannot here: nothing was done and the caller reads and writes.
    // True: copied tells how many bytes were appended (0 at the source's end), error why
    // fewer were, as Write would.
    virtual bool CopyFrom(ReadableFile& source, uint64_t position, size_t count, size_t& copied,
                          FileError& error) {
        (void)source, (void)position, (void)count, (void)copied, (void)error;
        return false;
    }
    // Gives the file the modification date of state (and its creation date where the platform
    // can set one) and its permission bits. Nothing where the platform cannot.
    virtual FileError TakeDatesAndPermissions(const OpenFileState& state) {
        (void)state;
        return {};
    }
    // Flushes the data to the disk. The file stays open until the object goes: a temporary
    // (FileSystem::CreateTemporary) stays held until then.
    virtual FileError Finish() = 0;
};

class FileSystem {
public:
    FileSystem();
    virtual ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // What the entry at path is, without following a final symbolic link.
    virtual FileInfo Stat(const std::string& path) = 0;
    // The entries of a folder in a fixed order; empty when it cannot be listed.
    virtual std::vector<DirEntry> List(const std::string& folder) = 0;
    // What List gives, made on a thread of its own while the caller goes on where the file
    // system allows that; elsewhere made here and now. A media folder of 100,000 entries takes
    // as long to list as its database takes to read.
    virtual std::future<std::vector<DirEntry>> ListMeanwhile(const std::string& folder);
    virtual FileError CreateFolder(const std::string& path) = 0;
    // Renames within one volume. Never replaces an existing entry: kFileExistsCode then.
    virtual FileError Rename(const std::string& from, const std::string& to) = 0;
    // Opens a regular file for reading; a symbolic link is not followed.
    virtual std::unique_ptr<ReadableFile> OpenRead(const std::string& path, FileError* error) = 0;
    // Creates a file that must not exist yet, readable and writable by its owner.
    virtual std::unique_ptr<WritableFile> CreateNew(const std::string& path, FileError* error) = 0;
    // The same for a hidden temporary that is to get its real name by Rename: while the object
    // lives, no process takes the file for one left behind (RemoveAbandonedTemporary).
    virtual std::unique_ptr<WritableFile> CreateTemporary(const std::string& path,
                                                          FileError* error) {
        return CreateNew(path, error);
    }
    // Removes the temporary at path when no process holds it (the copy that made it was
    // killed, or its machine went down); false, removing nothing, when one does, or where the
    // platform cannot tell.
    virtual bool RemoveAbandonedTemporary(const std::string& path) {
        (void)path;
        return false;
    }
    // Holds folder against other processes: exclusive for those that move files in it, shared
    // for those that only read (copies from it). Null, with error kFileInUseCode, while
    // another holds it in a way that excludes this one. Where the platform or the folder's
    // file system cannot hold folders, a hold that holds nothing.
    virtual std::unique_ptr<FolderHold> HoldFolder(const std::string& folder, bool exclusive,
                                                   FileError* error);
    virtual FileError Remove(const std::string& path) = 0;
    // Extended attributes; empty or nullopt where the platform or file has none.
    virtual std::vector<std::string> ListAttributes(const std::string& path) = 0;
    virtual std::optional<Bytes> GetAttribute(const std::string& path, const std::string& name) = 0;
    virtual FileError SetAttribute(const std::string& path, const std::string& name,
                                   const Bytes& value) = 0;
    // Mac data that the platform keeps natively (macOS); nullopt elsewhere.
    virtual std::optional<Bytes> NativeFinderInfo(const std::string& path) = 0;
    virtual std::optional<Bytes> NativeResourceFork(const std::string& path) = 0;
    // The absolute path that path names with every symbolic link followed; nullopt when it
    // names nothing. For what the user picks, never for what lies inside a media folder.
    virtual std::optional<std::string> Resolve(const std::string& path) = 0;
    // Every file system mounted on this machine, in the system's order, pseudo file systems
    // and bind mounts included; empty where the platform keeps no such table.
    virtual std::vector<MountEntry> MountTable() = 0;

    // The way to the facts of many entries of one folder at once (folder_facts.h), the one
    // pass of a scan. This one's asks call by call, as a test double's should, so that it sees
    // each call; the real file system's knows a faster way.
    virtual FolderFacts& folderFacts();

private:
    const std::unique_ptr<FolderFacts> oneByOne_;
};

// The file system of this machine. Lives for the whole run.
FileSystem& RealFileSystem();

// Forwards every call to another FileSystem; tests derive from it and break one call.
// folderFacts is not forwarded: the one-by-one way is made of the calls that are, so a test
// sees each of them. A test that wants the real gather under its faults says so (see
// tests/fixtures/fault_injecting_file_system.h).
class FileSystemWrapper : public FileSystem {
public:
    explicit FileSystemWrapper(FileSystem& target) : target_(target) {}
    FileInfo Stat(const std::string& p) override { return target_.Stat(p); }
    std::vector<DirEntry> List(const std::string& f) override { return target_.List(f); }
    FileError CreateFolder(const std::string& p) override { return target_.CreateFolder(p); }
    FileError Rename(const std::string& a, const std::string& b) override {
        return target_.Rename(a, b);
    }
    std::unique_ptr<ReadableFile> OpenRead(const std::string& p, FileError* e) override {
        return target_.OpenRead(p, e);
    }
    std::unique_ptr<WritableFile> CreateNew(const std::string& p, FileError* e) override {
        return target_.CreateNew(p, e);
    }
    std::unique_ptr<WritableFile> CreateTemporary(const std::string& p, FileError* e) override {
        return target_.CreateTemporary(p, e);
    }
    bool RemoveAbandonedTemporary(const std::string& p) override {
        return target_.RemoveAbandonedTemporary(p);
    }
    std::unique_ptr<FolderHold> HoldFolder(const std::string& f, bool x, FileError* e) override {
        return target_.HoldFolder(f, x, e);
    }
    FileError Remove(const std::string& p) override { return target_.Remove(p); }
    std::vector<std::string> ListAttributes(const std::string& p) override {
        return target_.ListAttributes(p);
    }
    std::optional<Bytes> GetAttribute(const std::string& p, const std::string& n) override {
        return target_.GetAttribute(p, n);
    }
    FileError SetAttribute(const std::string& p, const std::string& n, const Bytes& v) override {
        return target_.SetAttribute(p, n, v);
    }
    std::optional<Bytes> NativeFinderInfo(const std::string& p) override {
        return target_.NativeFinderInfo(p);
    }
    std::optional<Bytes> NativeResourceFork(const std::string& p) override {
        return target_.NativeResourceFork(p);
    }
    std::optional<std::string> Resolve(const std::string& p) override { return target_.Resolve(p); }
    std::vector<MountEntry> MountTable() override { return target_.MountTable(); }

protected:
    FileSystem& target_;
};

// Reads a whole file; nullopt when it cannot be opened.
std::optional<Bytes> ReadWholeFile(FileSystem& fs, const std::string& path);

}  // namespace mt
