// The file system of Linux and macOS, through POSIX calls; the Linux gather where it is built.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/parallel_run.h"
#include "platform/file_system.h"
#include "platform/mount_table.h"
#include "platform/posix/extended_attributes.h"
#include "platform/posix/posix_files.h"
#include "platform/sorted_listing.h"

#if defined(__APPLE__)
#include <sys/mount.h>
#endif

#ifdef MT_LINUX_GATHER
#include "platform/linux/linux_folder_facts.h"
#include "platform/linux/linux_stat.h"
#endif

namespace mt {

namespace {

// A folder held by a lock on its descriptor, which closing lets go of.
class PosixFolderHold : public FolderHold {
public:
    explicit PosixFolderHold(int fd) : fd_(fd) {}
    ~PosixFolderHold() override { ::close(fd_); }
    // Copying is barred so that the descriptor, and the lock with it, is closed exactly once.
    PosixFolderHold(const PosixFolderHold&) = delete;
    PosixFolderHold& operator=(const PosixFolderHold&) = delete;

private:
    const int fd_;
};

// Works on paths directly and, where the flags allow, without following a final link; failures
// come back as a FileError from errno, a null pointer with *error set, or an empty result.
class PosixFileSystem : public FileSystem {
public:
#ifdef MT_LINUX_GATHER
    // The gather keeps a reference to this file system; folderFacts hands it out.
    PosixFileSystem() : gather_(*this) {}
#endif

    FileInfo Stat(const std::string& path) override {
        FileInfo info;
#ifdef MT_LINUX_GATHER
        struct statx sx;
        // A failed statx returns the FileInfo as constructed, just as a failed lstat does below.
        if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, kStatxMask, &sx) != 0) {
            return info;
        }
        info = InfoFromStatx(sx);
#else
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return info;
        info.exists = true;
        info.isSymlink = S_ISLNK(st.st_mode);
        info.isFolder = S_ISDIR(st.st_mode);
        // Fifos, sockets and device nodes count as special.
        info.isSpecial = !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode);
        info.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
        info.device = static_cast<uint64_t>(st.st_dev);
        info.inode = static_cast<uint64_t>(st.st_ino);
#if defined(__APPLE__)
        // Only whole seconds are kept; outside macOS the modification time stands in for the
        // creation time.
        info.created = TimePoint(std::chrono::duration_cast<TimePoint::duration>(
            std::chrono::seconds(st.st_birthtimespec.tv_sec)));
#else
        info.created = TimePoint(
            std::chrono::duration_cast<TimePoint::duration>(std::chrono::seconds(st.st_mtime)));
#endif
#endif
        return info;
    }

    std::vector<DirEntry> List(const std::string& folder) override {
        std::vector<DirEntry> entries;
        // O_NOFOLLOW makes a folder reached through a final link fail to open, and O_DIRECTORY
        // does the same for anything that is not a folder; either way the listing is empty.
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return entries;
        // On success the DIR owns the descriptor and closedir closes it, so only a failed
        // fdopendir needs the close here.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return entries;
        }
        // A folder's own size tells roughly how many entries it holds (some 32 bytes each on
        // ext4): room for them is made once.
        SortedListing listing;
        struct stat folderInfo;
        if (::fstat(fd, &folderInfo) == 0 && folderInfo.st_size > 0) {
            // A 4096-byte folder reserves 128 entries; the cap holds a very large folder size to
            // 1,048,576 entries.
            listing.Reserve(
                std::min<size_t>(static_cast<size_t>(folderInfo.st_size) / 32, 1 << 20));
        }
        while (struct dirent* d = ::readdir(dir)) {
            if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
            unsigned char type = d->d_type;
            // Some file systems report no type in the entry; fstatat without following settles it,
            // and kinds other than folder, link and file become DT_FIFO only so that they count as
            // special.
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    type = S_ISDIR(st.st_mode)   ? DT_DIR
                           : S_ISLNK(st.st_mode) ? DT_LNK
                           : S_ISREG(st.st_mode) ? DT_REG
                                                 : DT_FIFO;
                }
            }
            // When fstatat also fails the type stays DT_UNKNOWN, and such an entry is listed as
            // neither folder, link nor special.
            const bool special =
                type != DT_DIR && type != DT_LNK && type != DT_REG && type != DT_UNKNOWN;
            listing.Add(d->d_name, type == DT_DIR, type == DT_LNK, special);
        }
        ::closedir(dir);
        // Directory order differs between file systems; sorted names give every listing
        // of the same folder the same order.
        return listing.Take();
    }

    std::future<std::vector<DirEntry>> ListMeanwhile(const std::string& folder) override {
        // The folder is captured by value because List may run after this call has returned.
        return MadeMeanwhile([this, folder] { return List(folder); });
    }

    FileError CreateFolder(const std::string& path) override {
        // The process umask is taken off mode 0777.
        if (::mkdir(path.c_str(), 0777) != 0) return ErrorFromSystem(errno);
        return {};
    }

    FileError Rename(const std::string& from, const std::string& to) override {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            return {};
        }
        // A file system that does not know RENAME_NOREPLACE: link and unlink below, which
        // also refuse to replace, for files.
        if (errno != EINVAL && errno != ENOSYS) return ErrorFromSystem(errno);
#elif defined(__APPLE__) && defined(RENAME_EXCL)
        if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return {};
        // A volume that does not support RENAME_EXCL falls back to the checks below; any other
        // error is final.
        if (errno != ENOTSUP) return ErrorFromSystem(errno);
#endif
        // The target is checked first; for a regular file, link then fails with EEXIST if the
        // target has appeared since, and unlinking the old name completes the move. Folders and
        // links go through plain rename.
        struct stat st;
        if (::lstat(to.c_str(), &st) == 0) return ErrorFromSystem(EEXIST);
        if (::lstat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (::link(from.c_str(), to.c_str()) == 0) {
                // If the old name cannot be removed, the new link is taken back so the file keeps
                // a single name, and the unlink's errno is saved before that cleanup can overwrite
                // it.
                if (::unlink(from.c_str()) != 0) {
                    int err = errno;
                    ::unlink(to.c_str());
                    return ErrorFromSystem(err);
                }
                return {};
            }
            // Other link errors, such as EXDEV across devices or a file system without hard links,
            // fall through to rename.
            if (errno == EEXIST) return ErrorFromSystem(EEXIST);
        }
        if (::rename(from.c_str(), to.c_str()) != 0) return ErrorFromSystem(errno);
        return {};
    }

    std::unique_ptr<ReadableFile> OpenRead(const std::string& path, FileError* error) override {
        // Without O_NONBLOCK a pipe that carries a media file's name would wait for a writer.
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            if (error) *error = ErrorFromSystem(errno);
            return nullptr;
        }
        struct stat st;
        // fstat on the opened descriptor checks the very file that was opened, not whatever the
        // name points at afterwards.
        if (::fstat(fd, &st) != 0) {
            if (error) *error = ErrorFromSystem(errno);
            ::close(fd);
            return nullptr;
        }
        // Only regular files are read: a folder reports EISDIR, and any other kind reports EINVAL.
        if (!S_ISREG(st.st_mode)) {
            if (error) *error = ErrorFromSystem(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
            ::close(fd);
            return nullptr;
        }
        // The length is taken once, here, from fstat.
        return std::make_unique<PosixReadableFile>(fd, static_cast<uint64_t>(st.st_size));
    }

    std::unique_ptr<WritableFile> CreateNew(const std::string& path, FileError* error) override {
        // O_EXCL fails with EEXIST when anything is at path, a dangling link included; the umask
        // is taken off 0666.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (error) *error = ErrorFromSystem(errno);
            return nullptr;
        }
        return std::make_unique<PosixWritableFile>(fd);
    }

    std::unique_ptr<WritableFile> CreateTemporary(const std::string& path,
                                                  FileError* error) override {
        // Mode 0600 limits the temporary to its owner.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (error) *error = ErrorFromSystem(errno);
            return nullptr;
        }
        // The lock tells other processes that this temporary is in use; it goes with the
        // process however it ends. A file system without locks leaves the temporary unheld,
        // and RemoveAbandonedTemporary then cannot tell, so it removes nothing there.
        ::flock(fd, LOCK_EX | LOCK_NB);
        return std::make_unique<PosixWritableFile>(fd);
    }

    // Removes the file only when no other process holds the lock that CreateTemporary takes, and
    // returns true only when the unlink succeeded.
    bool RemoveAbandonedTemporary(const std::string& path) override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        bool removed = false;
        struct stat opened, named;
        // The lock is taken non-blocking, so it fails while a writer holds it; the lstat
        // comparison of device and inode then confirms that the name still refers to the opened
        // file before it is unlinked.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            removed = ::unlink(path.c_str()) == 0;
        }
        ::close(fd);
        return removed;
    }

    std::unique_ptr<FolderHold> HoldFolder(const std::string& folder, bool exclusive,
                                           FileError* error) override {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that cannot be opened gets a hold that locks nothing, with no error set.
        if (fd < 0) return std::make_unique<FolderHold>();
        // Shared holds can coexist with one another; an exclusive hold conflicts with every other
        // hold.
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
            return std::make_unique<PosixFolderHold>(fd);
        }
        const int why = errno;
        ::close(fd);
        // A lock that another holder keeps is reported as EBUSY with a null hold.
        if (why == EWOULDBLOCK || why == EINTR) {
            if (error) *error = ErrorFromSystem(EBUSY);
            return nullptr;
        }
        // A file system without locks: nothing to hold, and nothing another process holds.
        return std::make_unique<FolderHold>();
    }

    FileError Remove(const std::string& path) override {
        // unlink does not remove folders; on one it fails and its errno is returned.
        if (::unlink(path.c_str()) != 0) return ErrorFromSystem(errno);
        return {};
    }

    std::vector<std::string> ListAttributes(const std::string& path) override {
        // A listing that fails reads as a file with no attributes.
        return AttributeNames(-1, path).value_or(std::vector<std::string>());
    }

    std::optional<Bytes> GetAttribute(const std::string& path, const std::string& name) override {
        return AttributeValue(-1, path, name);
    }

    FileError SetAttribute(const std::string& path, const std::string& name,
                           const Bytes& value) override {
        return SetAttributeAt(path, name, value);
    }

    std::optional<Bytes> NativeFinderInfo(const std::string& path) override {
#if defined(__APPLE__)
        return GetAttribute(path, "com.apple.FinderInfo");
#else
        (void)path;
        return std::nullopt;
#endif
    }

    std::optional<Bytes> NativeResourceFork(const std::string& path) override {
#if defined(__APPLE__)
        // The named-fork suffix lets the resource fork be read like an ordinary file.
        return ReadWholeFile(*this, path + "/..namedfork/rsrc");
#else
        (void)path;
        return std::nullopt;
#endif
    }

    std::optional<std::string> Resolve(const std::string& path) override {
        // With a null buffer realpath allocates the result, which is copied and then freed; every
        // link is followed, and a path that does not exist gives nullopt.
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved) return std::nullopt;
        std::string result(resolved);
        ::free(resolved);
        return result;
    }

    std::vector<MountEntry> MountTable() override {
#if defined(__linux__)
        auto readAll = [](const char* path) {
            std::ifstream in(path);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        // A missing or unreadable file reads as an empty string; when mountinfo yields no entries,
        // the older mounts format is tried.
        auto entries = ParseMountInfo(readAll("/proc/self/mountinfo"));
        if (!entries.empty()) return entries;
        return ParseMounts(readAll("/proc/self/mounts"));
#elif defined(__APPLE__)
        // The volumes a user sees are those mounted in /Volumes.
        std::vector<MountEntry> entries;
        struct statfs* mounts = nullptr;
        // MNT_NOWAIT takes the cached information without waiting on each file system, and the
        // array belongs to the system, so it is not freed here; a failure returns 0 and adds
        // nothing.
        const int count = ::getmntinfo(&mounts, MNT_NOWAIT);
        for (int i = 0; i < count; ++i) {
            std::string mountPoint = mounts[i].f_mntonname;
            // rfind at position 0 matches only a prefix, so this keeps mount points that start
            // with /Volumes/.
            if (mountPoint.rfind("/Volumes/", 0) != 0) continue;
            entries.push_back({mounts[i].f_mntfromname, mountPoint, mounts[i].f_fstypename});
        }
        return entries;
#else
        return {};
#endif
    }

#ifdef MT_LINUX_GATHER
    FolderFacts& folderFacts() override { return gather_; }

private:
    LinuxFolderFacts gather_;
#endif
};

}  // namespace

// Built on the first call and kept for the life of the program.
FileSystem& RealFileSystem() {
    static PosixFileSystem instance;
    return instance;
}

}  // namespace mt
