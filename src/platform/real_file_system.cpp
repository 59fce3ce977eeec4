/*
 * Implements the file system the program actually touches, with one implementation chosen at
 * compile time. On POSIX systems, PosixFileSystem works through raw descriptors, and its files are
 * PosixReadableFile and PosixWritableFile; elsewhere, PortableFileSystem uses std::filesystem with
 * stream-backed files. Both report failures as FileError values built by ErrorFromSystem, so
 * callers see the same codes on every platform. On Linux with statx, GatherFactsInto gathers the
 * facts of many entries relative to one folder descriptor, across threads. Between calls it keeps
 * a table of files found without extended attributes, so later gathers can skip listing them.
 */
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/attribute_free_files.h"
#include "platform/facts_gathering.h"
#include "platform/file_system.h"
#include "platform/folder_item.h"
#include "platform/hooks.h"
#include "platform/mac_metadata.h"
#include "platform/mount_table.h"
#include "platform/parallel_run.h"
#include "platform/sorted_listing.h"

#if defined(__unix__) || defined(__APPLE__)
// Set only on Unix-like systems; it selects the descriptor-based classes below instead of the
// std::filesystem fallback.
#define MT_POSIX 1
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

#include <thread>
#elif defined(__APPLE__)
#include <sys/mount.h>
#include <sys/xattr.h>
#endif
#endif

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace mt {

// Maps an errno value to the program's error codes, with the C library's text as the message.
// Several errno values share one code; for example, EACCES, EPERM and EROFS all become
// kAccessDeniedCode.
FileError ErrorFromSystem(int errnum) {
    FileError e;
    // errnum 0 gives a default FileError with no message, which callers treat as success.
    if (errnum == 0) return e;
    e.message = std::strerror(errnum);
    switch (errnum) {
        case ENOENT: e.code = kFileNotFoundCode; break;
        case EACCES:
        case EPERM:
        case EROFS: e.code = kAccessDeniedCode; break;
        case ENOMEM: e.code = kOutOfMemoryCode; break;
        case EBUSY:
        case ETXTBSY: e.code = kFileInUseCode; break;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ: e.code = kInvalidNameCode; break;
        case EEXIST:
        case ENOTEMPTY: e.code = kFileExistsCode; break;
        // Any other errno keeps its identity as an offset from kOtherErrorBase; for example,
        // ENOSPC becomes kOtherErrorBase + ENOSPC.
        default: e.code = kOtherErrorBase + errnum; break;
    }
    return e;
}

// Returns nullopt only when the open fails. A read that stops early shrinks the result to the
// bytes actually got instead of failing.
std::optional<Bytes> ReadWholeFile(FileSystem& fs, const std::string& path) {
    FileError error;
    auto file = fs.OpenRead(path, &error);
    if (!file) return std::nullopt;
    Bytes data;
    uint64_t length = file->Length();
    data.resize(static_cast<size_t>(length));
    // An empty file skips ReadAt altogether, because data.data() on an empty buffer is not a place
    // to read into.
    size_t got = length ? file->ReadAt(0, data.data(), data.size()) : 0;
    data.resize(got);
    return data;
}

namespace {

#ifdef MT_POSIX

// A readable file over a POSIX descriptor whose length is fixed when it is made. When owns is
// false, the caller keeps the duty to close the descriptor, as SidecarAt and GatherOne do.
class PosixReadableFile : public ReadableFile {
public:
    // owns: the file is closed with this object.
    PosixReadableFile(int fd, uint64_t length, bool owns = true)
        : fd_(fd), length_(length), owns_(owns) {}
    // Runs only for an owning object, so a borrowed descriptor is never closed twice.
    ~PosixReadableFile() override {
        if (owns_) ::close(fd_);
    }
    PosixReadableFile(const PosixReadableFile&) = delete;
    PosixReadableFile& operator=(const PosixReadableFile&) = delete;
    int fd() const { return fd_; }
    uint64_t Length() const override { return length_; }
    // Loops because pread may return fewer bytes than asked. The loop stops at end of file (n ==
    // 0) or on an error, and returns what it got so far; the error itself is not reported, only
    // the shorter count. The file's own offset is never moved.
    size_t ReadAt(uint64_t position, char* buffer, size_t count) override {
        size_t done = 0;
        while (done < count) {
            ssize_t n =
                ::pread(fd_, buffer + done, count - done, static_cast<off_t>(position + done));
            // A read cut short by a signal before any data arrived is retried rather than taken as
            // an error.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        return done;
    }

private:
    int fd_;
    uint64_t length_;
    bool owns_;
};

// Owns its descriptor from construction. Finish() closes it and sets fd_ to -1, so the destructor
// closes only a file that was never finished.
class PosixWritableFile : public WritableFile {
public:
    explicit PosixWritableFile(int fd) : fd_(fd) {}
    ~PosixWritableFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    // Writes everything or fails: short writes are continued from where they stopped. A write that
    // returns 0 bytes would otherwise loop forever, so it is reported as ENOSPC.
    FileError Write(const char* data, size_t count) override {
        while (count > 0) {
            ssize_t n = ::write(fd_, data, count);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return ErrorFromSystem(errno);
            if (n == 0) return ErrorFromSystem(ENOSPC);
            data += n;
            count -= static_cast<size_t>(n);
        }
        return {};
    }
    // Returns false when the caller must copy the data itself. Returns true when the kernel was
    // asked, with copied and error set; copied may be smaller than count, and the caller continues
    // from there.
    bool CopyFrom(ReadableFile& source, uint64_t position, size_t count, size_t& copied,
                  FileError& error) override {
#if defined(__linux__)
        auto* from = dynamic_cast<PosixReadableFile*>(&source);
        // Only a descriptor-backed source can be given to copy_file_range. Once the kernel has
        // refused, every later call goes straight to the caller's own copy.
        if (!from || !copyRangeWorks_) return false;
        // The source offset is passed as a local copy, so the source file's own position is
        // untouched. Passing nullptr for the destination writes at, and advances, this file's
        // current offset.
        loff_t at = static_cast<loff_t>(position);
        ssize_t n;
        do {
            n = ::copy_file_range(from->fd(), &at, fd_, nullptr, count, 0);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            // Kernels and file systems that cannot copy between these two files say so at
            // once; the data then goes through this process.
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                errno == EBADF) {
                // Remembered for the life of this writer: the same pair of files would fail the
                // same way on the next chunk.
                copyRangeWorks_ = false;
                return false;
            }
            // A real I/O failure is still a handled call: it returns true with the error, so the
            // caller does not silently retry through its own copy.
            copied = 0;
            error = ErrorFromSystem(errno);
            return true;
        }
        copied = static_cast<size_t>(n);
        error = {};
        return true;
#else
        (void)source, (void)position, (void)count, (void)copied, (void)error;
        return false;
#endif
    }
    // Flushes to disk, then closes. The first failure wins: a close error is reported only when
    // fsync succeeded.
    FileError Finish() override {
        FileError result;
        // EINVAL from fsync means this kind of descriptor cannot be synced, which is not treated
        // as a failure.
        if (::fsync(fd_) != 0 && errno != EINVAL) result = ErrorFromSystem(errno);
        if (::close(fd_) != 0 && result.ok()) result = ErrorFromSystem(errno);
        // Marks the descriptor as gone, so the destructor does not close it a second time.
        fd_ = -1;
        return result;
    }

private:
    int fd_;
    bool copyRangeWorks_ = true;
};

#if defined(__linux__) && defined(STATX_BTIME)
// Enables the statx-based GatherFacts of PosixFileSystem. It is defined only where the kernel
// headers know birth times.
#define MT_GATHER_AT 1

// Requests the basic fields plus the birth time. The kernel may leave any of them unfilled, which
// is why stx_mask is checked before fields are used.
constexpr unsigned kStatxMask = STATX_BASIC_STATS | STATX_BTIME;
// The file-system type Linux's HFS+ driver reports: only there does "name/rsrc" hold a fork.
constexpr long kHfsPlusMagic = 0x482b;

// Mirrors the fallback Stat: only regular files get a size, and a missing birth time falls back to
// the modification time.
FileInfo InfoFromStatx(const struct statx& sx) {
    FileInfo info;
    info.exists = true;
    info.isSymlink = S_ISLNK(sx.stx_mode);
    info.isFolder = S_ISDIR(sx.stx_mode);
    info.size = S_ISREG(sx.stx_mode) ? sx.stx_size : 0;
    info.device = static_cast<uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    // stx_mask tells which fields the kernel filled; without STATX_BTIME, the creation time shown
    // is the modification time.
    const auto& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    info.created = TimePoint(std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
    return info;
}

// Splits the NUL-separated list from listxattr. For "user.a\0user.b\0", it finds ends at 6 and 13
// and yields "user.a" and "user.b". Empty pieces are skipped, and a last name without a trailing
// NUL is still taken.
std::vector<std::string> SplitAttributeNames(const std::string& buffer) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < buffer.size()) {
        size_t end = buffer.find('\0', start);
        if (end == std::string::npos) end = buffer.size();
        if (end > start) names.push_back(buffer.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The extended attributes of an open file (fd >= 0) or, without one, of the entry at path.
std::vector<std::string> AttributeNames(int fd, const std::string& path) {
    // Most files carry few or no attributes, so a 256-byte stack buffer answers the first try.
    // Only ERANGE, meaning the buffer is too small, leads to the heap buffer.
    char small[256];
    ssize_t n = fd >= 0 ? ::flistxattr(fd, small, sizeof small)
                        : ::llistxattr(path.c_str(), small, sizeof small);
    if (n >= 0) return SplitAttributeNames(std::string(small, static_cast<size_t>(n)));
    // Any other error, such as a file system without extended attributes, is treated as having no
    // attributes.
    if (errno != ERANGE) return {};
    std::string buffer(4096, '\0');
    // The heap buffer tries 4096, 65536, 1048576 and 16777216 bytes. If the list still does not
    // fit, or keeps growing between calls, the result is empty.
    for (int attempt = 0; attempt < 4; ++attempt) {
        n = fd >= 0 ? ::flistxattr(fd, buffer.data(), buffer.size())
                    : ::llistxattr(path.c_str(), buffer.data(), buffer.size());
        if (n >= 0) {
            buffer.resize(static_cast<size_t>(n));
            return SplitAttributeNames(buffer);
        }
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 16);
    }
    return {};
}

// Asks for the size first, then reads. When fd is negative it asks by path without following a
// final symlink, so a link reports its own attributes.
std::optional<Bytes> AttributeValue(int fd, const std::string& path, const std::string& name) {
    auto get = [&](void* value, size_t size) {
        return fd >= 0 ? ::fgetxattr(fd, name.c_str(), value, size)
                       : ::lgetxattr(path.c_str(), name.c_str(), value, size);
    };
    // A missing attribute or a failed query gives nullopt; an attribute that exists but is empty
    // gives empty bytes.
    ssize_t size = get(nullptr, 0);
    if (size < 0) return std::nullopt;
    Bytes value(static_cast<size_t>(size), '\0');
    // If the value grew after the size query, this call fails and gives nullopt. If it shrank, the
    // resize below trims the buffer to what was read.
    ssize_t n = get(value.data(), value.size());
    if (n < 0) return std::nullopt;
    value.resize(static_cast<size_t>(n));
    return value;
}

// Only the size query of AttributeValue, for callers that need a length but not the bytes.
std::optional<uint64_t> AttributeLength(int fd, const std::string& path, const std::string& name) {
    ssize_t size = fd >= 0 ? ::fgetxattr(fd, name.c_str(), nullptr, 0)
                           : ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    return static_cast<uint64_t>(size);
}

// The sidecar named in folder dirfd, read whole and parsed; nullopt when it is no plain file
// or no AppleDouble.
std::optional<AppleDouble> SidecarAt(int dirfd, const Bytes& name) {
    // O_NOFOLLOW and the regular-file check keep a link or a FIFO under the sidecar's name from
    // being read. O_NONBLOCK keeps the open from waiting on a FIFO.
    const Bytes sidecar = SidecarName(name);
    int fd = ::openat(dirfd, sidecar.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st;
    std::optional<AppleDouble> parsed;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Borrows fd without owning it; the explicit close below is the one close.
        PosixReadableFile file(fd, static_cast<uint64_t>(st.st_size), false);
        Bytes bytes(static_cast<size_t>(st.st_size), '\0');
        // A zero-length sidecar is parsed as empty bytes without reading. A short read trims the
        // buffer before parsing.
        bytes.resize(bytes.empty() ? 0 : file.ReadAt(0, bytes.data(), bytes.size()));
        parsed = ParseAppleDouble(bytes);
    }
    ::close(fd);
    return parsed;
}

// Where one gather runs: the folder opened once, what its listing tells, and its files found
// without extended attributes last time (null where the file system's change times are not
// to be relied on).
struct GatherPlace {
    // Opened by GatherFactsInto and closed there after every job has finished; GatherOne only uses
    // it as the base for openat and statx.
    int dirfd = -1;
    std::string folder;
    bool hfs = false;
    std::vector<Bytes> sidecars;
    // The table the last gather of this folder left, read by all jobs at once, which is why it is
    // shared and const.
    std::shared_ptr<const AttributeFreeTable> attributeFree;
    // True only on file systems that ChangeTimesCoverAttributes accepts. When false, every stamp
    // is left empty and no table is kept.
    bool rememberAttributeFree = false;
};

// The local file systems whose change times move with every change to a file's attributes.
bool ChangeTimesCoverAttributes(long type) {
    switch (type) {
        case 0xEF53:      // ext2, ext3, ext4
        case 0x58465342:  // XFS
        case 0x9123683E:  // Btrfs
        case 0x01021994:  // tmpfs
        case 0xF2F52010:  // F2FS
            return true;
        default: return false;
    }
}

// An empty stamp comes back when the inode or change time is missing, and for anything other than
// a regular file. Folders and links are therefore never remembered as attribute-free.
FileStamp StampOf(const struct statx& sx) {
    if (!(sx.stx_mask & STATX_CTIME) || !(sx.stx_mask & STATX_INO) || !S_ISREG(sx.stx_mode)) {
        return {};
    }
    return {sx.stx_ino, sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
}

// The Mac metadata of one entry of GatherOne, from its listed attributes (asked of the open
// file where there is one, else by path), its sidecar and, on HFS+, its "rsrc" entry.
void GatherMacMetadata(const GatherPlace& place, const FactsRequest& request, const FileInfo& info,
                       int fd, const std::string& path, MacMetadataAccess& access,
                       FileFacts& facts) {
    // The lambdas below capture locals by reference. They are used only by MacMetadataFactsOf
    // inside this call and must not outlive it.
    if (!access.attributes.empty()) {
        access.attributeValue = [&](const std::string& attribute) {
            return AttributeValue(fd, path, attribute);
        };
        access.attributeLength = [&](const std::string& attribute) {
            return AttributeLength(fd, path, attribute);
        };
    }
    if (facts.metadataInSidecar) {
        // Installed only when the listing named a sidecar, so no open is attempted for the many
        // files without one.
        access.sidecar = [&] { return SidecarAt(place.dirfd, request.name); };
    }
    // Elsewhere than on HFS+ a file holds no "rsrc" entry; through a link it might.
    if (place.hfs || info.isSymlink) {
        // Asks for "name/rsrc" relative to the folder descriptor; any failure means a fork length
        // of 0.
        access.hfsForkLength = [&]() -> uint64_t {
            struct statx fork;
            const Bytes forkName = request.name + "/rsrc";
            if (::statx(place.dirfd, forkName.c_str(), AT_SYMLINK_NOFOLLOW, kStatxMask, &fork) !=
                0) {
                return 0;
            }
            return HfsForkLengthFrom(InfoFromStatx(fork), info);
        };
    }
    // Only the values this function installed in access are reachable; metadata from places left
    // unset cannot be looked up.
    const MacMetadataFacts metadata = MacMetadataFactsOf(access);
    facts.macType = metadata.macType;
    facts.resourceForkLength = metadata.resourceForkLength;
    facts.metadataInAttributes = metadata.inAttributes;
}

// The facts of one entry, relative to the folder's descriptor: the file opened once when its
// data is to be read (statx and the attribute listing then ask the open file), else one statx
// and one attribute listing by name; no listing for a file that the last gather found
// without attributes and whose change time has not moved since. The same answers as
// GatherFactsOneByOne. attributeFree gets the file's stamp when it has no attributes.
void GatherOne(const GatherPlace& place, const FactsRequest& request, const DataReader& reader,
               size_t position, GatheredFacts& out, FileStamp& attributeFree) {
    // A name this check rejects gets no facts: out stays as it was, so exists keeps its default.
    if (!IsPlainEntryName(request.name)) return;
    const char* name = request.name.c_str();
    int fd = -1;
    struct statx sx;
    if (request.readData) {
        // O_NOFOLLOW makes the open fail on a symlink, and the entry then falls back to statx by
        // name, which describes the link itself. O_NONBLOCK keeps a FIFO from waiting for a
        // writer.
        fd = ::openat(place.dirfd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd >= 0 && ::statx(fd, "", AT_EMPTY_PATH, kStatxMask, &sx) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    // Entries that can neither be opened nor looked up are left out of out entirely.
    if (fd < 0 && ::statx(place.dirfd, name, AT_SYMLINK_NOFOLLOW, kStatxMask, &sx) != 0) return;
    // Closes the descriptor on every return and if the reader or metadata code throws. Any
    // PosixReadableFile made below borrows the descriptor, and this is its one close.
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{fd};

    const FileInfo info = InfoFromStatx(sx);
    FileFacts& facts = out.facts;
    facts.exists = true;
    facts.isFolder = info.isFolder;
    facts.isSymlink = info.isSymlink;
    facts.dataLength = info.size;
    facts.created = info.created;
    facts.metadataInSidecar = HasListedSidecar(place.sidecars, request.name);

    MacMetadataAccess access;
    // Taken from the same statx as the facts, so the stamp recorded below matches exactly what was
    // described.
    const FileStamp stamp = place.rememberAttributeFree ? StampOf(sx) : FileStamp{};
    // The table is consulted only when the file was not opened; an open descriptor already makes
    // the attribute listing cheap. Whether the table vouches for this file depends on Has matching
    // the request's position and the current stamp.
    const bool knownFree =
        fd < 0 && place.attributeFree && place.attributeFree->Has(position, stamp);
    // The path is asked by name only where attributes are to be read without the open file.
    const std::string path =
        fd >= 0 || knownFree ? std::string() : JoinPath(place.folder, request.name);
    // A known attribute-free file skips the listing, and attributes stays empty.
    if (!knownFree) access.attributes = AttributeNames(fd, path);
    // This runs also for a file known to be free, so its stamp is carried into the next table.
    // Without that, every second gather would list it again.
    if (access.attributes.empty()) attributeFree = stamp;
    // Most files hold no Mac metadata in any of the places it could be: nothing to look at.
    const bool metadataPossible =
        !access.attributes.empty() || facts.metadataInSidecar || place.hfs || info.isSymlink;
    if (metadataPossible) GatherMacMetadata(place, request, info, fd, path, access, facts);

    // Only regular files are read, even if an open succeeded on something else.
    if (fd >= 0 && reader && S_ISREG(sx.stx_mode)) {
        // The length comes from this statx, so the reader sees the size that was also reported in
        // the facts.
        PosixReadableFile data(fd, sx.stx_size, false);
        out.read = reader(data);
    }
}

// Below this many entries a gather runs on the calling thread: starting threads would cost
// more than they save.
constexpr size_t kParallelFrom = 64;
// Each thread is given at least this many entries. For 100 requests that means (100 + 31) / 32 = 4
// threads at most.
constexpr size_t kEntriesPerThread = 32;
#endif

// The POSIX file system: paths go straight to the system calls, which never follow a final
// symlink, and errors pass through ErrorFromSystem.
class PosixFileSystem : public FileSystem {
public:
    // A failed lookup returns a default FileInfo, whose exists stays false.
    FileInfo Stat(const std::string& path) override {
        FileInfo info;
#if defined(__linux__) && defined(STATX_BTIME)
        struct statx sx;
        // Done with AT_SYMLINK_NOFOLLOW, so a symlink is described as a link and not as its
        // target.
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
        info.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
        info.device = static_cast<uint64_t>(st.st_dev);
#if defined(__APPLE__)
        // Only whole seconds of the birth time are kept.
        info.created = TimePoint(std::chrono::duration_cast<TimePoint::duration>(
            std::chrono::seconds(st.st_birthtimespec.tv_sec)));
#else
        // Without a birth time, the modification time stands in as the creation time.
        info.created = TimePoint(
            std::chrono::duration_cast<TimePoint::duration>(std::chrono::seconds(st.st_mtime)));
#endif
#endif
        return info;
    }

    // Returns an empty listing when the folder cannot be opened. O_NOFOLLOW refuses a symlink
    // given as the folder itself.
    std::vector<DirEntry> List(const std::string& folder) override {
        std::vector<DirEntry> entries;
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return entries;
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
            // The reservation is capped at 1 << 20 entries. For a folder of size 4096 it reserves
            // 4096 / 32 = 128 entries.
            listing.Reserve(
                std::min<size_t>(static_cast<size_t>(folderInfo.st_size) / 32, 1 << 20));
        }
        while (struct dirent* d = ::readdir(dir)) {
            if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
            unsigned char type = d->d_type;
            // Some file systems do not fill d_type. One lstat-like call then decides it; if that
            // also fails, the entry is listed as neither folder nor link.
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
                }
            }
            // A symlink to a folder is listed as a link, not as a folder.
            listing.Add(d->d_name, type == DT_DIR, type == DT_LNK);
        }
        ::closedir(dir);
        // Directory order differs between file systems; sorted names give every listing
        // of the same folder the same order.
        return listing.Take();
    }

    // A folder that already exists comes back as EEXIST, which ErrorFromSystem maps to
    // kFileExistsCode.
    FileError CreateFolder(const std::string& path) override {
        if (::mkdir(path.c_str(), 0777) != 0) return ErrorFromSystem(errno);
        return {};
    }

    // Renames without ever replacing an existing destination. It uses the kernel's no-replace flag
    // where there is one; otherwise it checks, then links and unlinks for files, and only as a
    // last step calls plain rename.
    FileError Rename(const std::string& from, const std::string& to) override {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
        // Atomic: fails with EEXIST when the destination exists, with no window between check and
        // move.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            return {};
        }
        if (errno != EINVAL && errno != ENOSYS) return ErrorFromSystem(errno);
            // The file system does not know RENAME_NOREPLACE: fall back to link and unlink,
            // which also refuses to replace, for files.
#elif defined(__APPLE__) && defined(RENAME_EXCL)
        if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return {};
        if (errno != ENOTSUP) return ErrorFromSystem(errno);
#endif
        // Checked by lstat, so even a dangling symlink at the destination counts as existing.
        struct stat st;
        if (::lstat(to.c_str(), &st) == 0) return ErrorFromSystem(EEXIST);
        // Only regular files go through link and unlink, because hard links to folders are not
        // possible.
        if (::lstat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (::link(from.c_str(), to.c_str()) == 0) {
                // If the source cannot be removed, the new link is removed too, so the file is not
                // left under two names.
                if (::unlink(from.c_str()) != 0) {
                    int err = errno;
                    ::unlink(to.c_str());
                    return ErrorFromSystem(err);
                }
                return {};
            }
            // When link fails for any other reason (for example, a file system without hard
            // links), the code falls through to plain rename.
            if (errno == EEXIST) return ErrorFromSystem(EEXIST);
        }
        // Reached for folders, links and files that could not be linked. This plain rename has no
        // no-replace guard beyond the earlier lstat.
        if (::rename(from.c_str(), to.c_str()) != 0) return ErrorFromSystem(errno);
        return {};
    }

    // O_NOFOLLOW makes a symlink fail to open. Anything but a regular file is refused after
    // opening, with EISDIR for folders and EINVAL for everything else.
    std::unique_ptr<ReadableFile> OpenRead(const std::string& path, FileError* error) override {
        // Without O_NONBLOCK a pipe that carries a media file's name would wait for a writer.
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            if (error) *error = ErrorFromSystem(errno);
            return nullptr;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            if (error) *error = ErrorFromSystem(errno);
            ::close(fd);
            return nullptr;
        }
        // The length is fixed here from fstat; bytes appended later are not seen by ReadAt's
        // callers through Length().
        if (!S_ISREG(st.st_mode)) {
            if (error) *error = ErrorFromSystem(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixReadableFile>(fd, static_cast<uint64_t>(st.st_size));
    }

    // O_EXCL makes creation fail with EEXIST when anything, even a dangling link, already has the
    // name.
    std::unique_ptr<WritableFile> CreateNew(const std::string& path, FileError* error) override {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (error) *error = ErrorFromSystem(errno);
            return nullptr;
        }
        return std::make_unique<PosixWritableFile>(fd);
    }

    FileError Remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0) return ErrorFromSystem(errno);
        return {};
    }

    // Same growth as AttributeNames: 4096, then 16 times larger up to 16777216 bytes. Any other
    // error, or an unsupported platform, gives an empty list.
    std::vector<std::string> ListAttributes(const std::string& path) override {
        std::vector<std::string> names;
#if defined(__linux__) || defined(__APPLE__)
        std::string buffer(4096, '\0');
        for (int attempt = 0; attempt < 4; ++attempt) {
#if defined(__linux__)
            ssize_t n = ::llistxattr(path.c_str(), buffer.data(), buffer.size());
#else
            ssize_t n = ::listxattr(path.c_str(), buffer.data(), buffer.size(), XATTR_NOFOLLOW);
#endif
            if (n >= 0) {
                buffer.resize(static_cast<size_t>(n));
                size_t start = 0;
                while (start < buffer.size()) {
                    size_t end = buffer.find('\0', start);
                    if (end == std::string::npos) end = buffer.size();
                    if (end > start) names.push_back(buffer.substr(start, end - start));
                    start = end + 1;
                }
                return names;
            }
            if (errno != ERANGE) return names;
            buffer.resize(buffer.size() * 16);
        }
#else
        (void)path;
#endif
        return names;
    }

    // Asks for the size, then the bytes, never following a final symlink. Any failure, or a value
    // that grew between the calls, gives nullopt.
    std::optional<Bytes> GetAttribute(const std::string& path, const std::string& name) override {
#if defined(__linux__) || defined(__APPLE__)
#if defined(__linux__)
        ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
#else
        ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0, 0, XATTR_NOFOLLOW);
#endif
        if (size < 0) return std::nullopt;
        Bytes value(static_cast<size_t>(size), '\0');
#if defined(__linux__)
        ssize_t n = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
#else
        ssize_t n =
            ::getxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0, XATTR_NOFOLLOW);
#endif
        if (n < 0) return std::nullopt;
        value.resize(static_cast<size_t>(n));
        return value;
#else
        (void)path;
        (void)name;
        return std::nullopt;
#endif
    }

    // Writes the attribute on the path's own entry, not following a link. On platforms without
    // extended attributes it reports ENOTSUP.
    FileError SetAttribute(const std::string& path, const std::string& name,
                           const Bytes& value) override {
#if defined(__linux__)
        if (::lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
            return ErrorFromSystem(errno);
        }
        return {};
#elif defined(__APPLE__)
        if (::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0, XATTR_NOFOLLOW) !=
            0) {
            return ErrorFromSystem(errno);
        }
        return {};
#else
        (void)path;
        (void)name;
        (void)value;
        return ErrorFromSystem(ENOTSUP);
#endif
    }

    // Only macOS keeps Finder info natively as an extended attribute; elsewhere there is none to
    // read.
    std::optional<Bytes> NativeFinderInfo(const std::string& path) override {
#if defined(__APPLE__)
        return GetAttribute(path, "com.apple.FinderInfo");
#else
        (void)path;
        return std::nullopt;
#endif
    }

    // On macOS the resource fork is readable as a file under the "..namedfork/rsrc" suffix, so
    // ReadWholeFile serves it. An open failure gives nullopt.
    std::optional<Bytes> NativeResourceFork(const std::string& path) override {
#if defined(__APPLE__)
        return ReadWholeFile(*this, path + "/..namedfork/rsrc");
#else
        (void)path;
        return std::nullopt;
#endif
    }

    // Follows every link and removes "." and "..". A missing path or an unreachable component
    // gives nullopt.
    std::optional<std::string> Resolve(const std::string& path) override {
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
        // mountinfo carries more detail. An empty result, for example when it cannot be read,
        // falls back to the older mounts file.
        auto entries = ParseMountInfo(readAll("/proc/self/mountinfo"));
        if (!entries.empty()) return entries;
        return ParseMounts(readAll("/proc/self/mounts"));
#elif defined(__APPLE__)
        // The volumes a user sees are those mounted in /Volumes.
        std::vector<MountEntry> entries;
        struct statfs* mounts = nullptr;
        const int count = ::getmntinfo(&mounts, MNT_NOWAIT);
        for (int i = 0; i < count; ++i) {
            std::string mountPoint = mounts[i].f_mntonname;
            // rfind with position 0 checks only for a "/Volumes/" prefix.
            if (mountPoint.rfind("/Volumes/", 0) != 0) continue;
            entries.push_back({mounts[i].f_mntfromname, mountPoint, mounts[i].f_fstypename});
        }
        return entries;
#else
        return {};
#endif
    }

    // The lambda keeps its own copy of folder, so the caller's string may go away. It also keeps
    // this, which the static instance of RealFileSystem outlives.
    std::future<std::vector<DirEntry>> ListMeanwhile(const std::string& folder) override {
        return MadeMeanwhile([this, folder] { return List(folder); });
    }

#ifdef MT_GATHER_AT
    // Relative to the folder's descriptor, each file opened once, on every core.
    std::vector<GatheredFacts> GatherFacts(const std::string& folder,
                                           const std::vector<DirEntry>& listing,
                                           const std::vector<FactsRequest>& requests,
                                           const DataReader& reader) override {
        // One slot per request. Each job writes only its own index, so jobs running at once never
        // share an element.
        std::vector<GatheredFacts> result(requests.size());
        GatherFactsInto(
            folder, listing, requests, reader,
            [&result](size_t i, GatheredFacts&& facts) { result[i] = std::move(facts); });
        return result;
    }

    // Each finished entry is handed to take with its request index. With several threads, take may
    // be called in any order of indices.
    void GatherFactsInto(const std::string& folder, const std::vector<DirEntry>& listing,
                         const std::vector<FactsRequest>& requests, const DataReader& reader,
                         const std::function<void(size_t, GatheredFacts&&)>& take) override {
        if (requests.empty()) return;
        // If the folder cannot be opened, facts are gathered path by path instead, still through
        // take in index order.
        const int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirfd < 0) {
            std::vector<GatheredFacts> gathered =
                GatherFactsOneByOne(*this, folder, listing, requests, reader);
            for (size_t i = 0; i < gathered.size(); ++i) take(i, std::move(gathered[i]));
            return;
        }
        struct statfs fsInfo;
        // When the file-system type is unknown, the code assumes neither HFS+ nor reliable change
        // times.
        const bool typeKnown = ::fstatfs(dirfd, &fsInfo) == 0;
        GatherPlace place;
        place.dirfd = dirfd;
        place.folder = folder;
        place.hfs = typeKnown && fsInfo.f_type == kHfsPlusMagic;
        place.sidecars = ListedSidecars(listing);
        struct stat folderInfo;
        AttributeFreeFiles::Folder key;
        // The folder is keyed by device and inode, so a renamed folder keeps its table and a new
        // folder at the same path starts without one.
        if (typeKnown && ChangeTimesCoverAttributes(static_cast<long>(fsInfo.f_type)) &&
            ::fstat(dirfd, &folderInfo) == 0) {
            key = {static_cast<uint64_t>(folderInfo.st_dev),
                   static_cast<uint64_t>(folderInfo.st_ino)};
            place.attributeFree = attributeFree_.Of(key);
            place.rememberAttributeFree = true;
        }
        // Each job writes only stamps[i]. This vector becomes the next table once all jobs are
        // done.
        std::vector<FileStamp> stamps(requests.size());
        auto job = [&](size_t i) {
            GatheredFacts gathered;
            GatherOne(place, requests[i], reader, i, gathered, stamps[i]);
            // Handed over as soon as the entry is done, so the caller can use results while others
            // are still being gathered.
            take(i, std::move(gathered));
        };
        try {
            const unsigned cores = CoresForWork();
            // Rounded up: 100 requests give (100 + 31) / 32 = 4 threads wanted, further limited by
            // the number of cores.
            const size_t wanted = (requests.size() + kEntriesPerThread - 1) / kEntriesPerThread;
            const unsigned threads = static_cast<unsigned>(std::min<size_t>(cores, wanted));
            // Under 64 requests, or with fewer than 2 threads, the work stays on this thread. It
            // yields to the event loop after each entry so the caller stays responsive.
            if (requests.size() < kParallelFrom || threads < 2) {
                for (size_t i = 0; i < requests.size(); ++i) {
                    job(i);
                    YieldToEventLoop();
                }
            } else {
                RunInParallel(requests.size(), threads, job, YieldToEventLoop);
            }
        } catch (...) {
            ::close(dirfd);
            // Rethrown after closing the folder descriptor. The attribute-free table is then not
            // updated, so the last complete gather's table stays.
            throw;
        }
        ::close(dirfd);
        // Stored only after every job has finished, so no partial set of stamps replaces the
        // table.
        if (place.rememberAttributeFree) attributeFree_.Remember(key, stamps);
    }

private:
    // Lives as long as the file system object, which carries the tables across gathers of the same
    // folder.
    AttributeFreeFiles attributeFree_;
#endif
};

#else  // Portable fallback through std::filesystem (Windows).

namespace fs = std::filesystem;

// Copies the path's UTF-8 code units into a std::string byte for byte.
std::string Utf8(const fs::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The three common conditions go through ErrorFromSystem, so they get the same codes as on POSIX.
// Everything else gets kOtherErrorBase plus the platform's own error value.
FileError FromErrorCode(const std::error_code& ec) {
    if (!ec) return {};
    if (ec == std::errc::no_such_file_or_directory) return ErrorFromSystem(ENOENT);
    if (ec == std::errc::permission_denied) return ErrorFromSystem(EACCES);
    if (ec == std::errc::file_exists) return ErrorFromSystem(EEXIST);
    FileError e;
    e.code = kOtherErrorBase + ec.value();
    e.message = ec.message();
    return e;
}

// A readable file over an ifstream, with the length taken when it was opened.
class StreamReadableFile : public ReadableFile {
public:
    StreamReadableFile(std::ifstream in, uint64_t length) : in_(std::move(in)), length_(length) {}
    uint64_t Length() const override { return length_; }
    size_t ReadAt(uint64_t position, char* buffer, size_t count) override {
        if (position >= length_) return 0;
        // Clears the end-of-file and fail flags left by an earlier short read; otherwise seekg and
        // read would do nothing.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(position));
        in_.read(buffer, static_cast<std::streamsize>(count));
        return static_cast<size_t>(in_.gcount());
    }

private:
    std::ifstream in_;
    uint64_t length_;
};

class StreamWritableFile : public WritableFile {
public:
    explicit StreamWritableFile(std::ofstream out) : out_(std::move(out)) {}
    // Streams give no errno, so any failure is reported as EIO.
    FileError Write(const char* data, size_t count) override {
        out_.write(data, static_cast<std::streamsize>(count));
        return out_ ? FileError{} : ErrorFromSystem(EIO);
    }
    FileError Finish() override {
        out_.close();
        // A failure to flush on close shows up here, also as EIO.
        return out_ ? FileError{} : ErrorFromSystem(EIO);
    }

private:
    std::ofstream out_;
};

// The fallback file system through std::filesystem. It has no extended attributes, no Mac metadata
// and no creation times or devices in Stat.
class PortableFileSystem : public FileSystem {
public:
    FileInfo Stat(const std::string& path) override {
        FileInfo info;
        std::error_code ec;
        auto status = fs::symlink_status(fs::u8path(path), ec);
        if (ec || !fs::exists(status)) return info;
        info.exists = true;
        info.isSymlink = fs::is_symlink(status);
        info.isFolder = fs::is_directory(status);
        // A size error leaves size at whatever file_size returned with the error set, and does not
        // make the file appear missing.
        if (fs::is_regular_file(status)) info.size = fs::file_size(fs::u8path(path), ec);
        return info;
    }
    std::vector<DirEntry> List(const std::string& folder) override {
        SortedListing listing;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fs::u8path(folder), ec)) {
            const bool isSymlink = e.is_symlink(ec);
            // As on POSIX, a link to a folder is a link, not a folder. An error while iterating
            // ends the listing early with what was found.
            listing.Add(Utf8(e.path().filename()), e.is_directory(ec) && !isSymlink, isSymlink);
        }
        return listing.Take();
    }
    FileError CreateFolder(const std::string& path) override {
        std::error_code ec;
        // create_directory returns false with no error when the folder already exists, which is
        // turned into EEXIST.
        if (!fs::create_directory(fs::u8path(path), ec) && !ec) return ErrorFromSystem(EEXIST);
        return FromErrorCode(ec);
    }
    FileError Rename(const std::string& from, const std::string& to) override {
        // std::filesystem::rename would replace an existing destination, so existence is checked
        // first.
        if (Stat(to).exists) return ErrorFromSystem(EEXIST);
        std::error_code ec;
        fs::rename(fs::u8path(from), fs::u8path(to), ec);
        return FromErrorCode(ec);
    }
    std::unique_ptr<ReadableFile> OpenRead(const std::string& path, FileError* error) override {
        std::error_code ec;
        // Any failure, whether of the size or of the open, is reported as ENOENT.
        auto size = fs::file_size(fs::u8path(path), ec);
        std::ifstream in(fs::u8path(path), std::ios::binary);
        if (ec || !in) {
            if (error) *error = ErrorFromSystem(ENOENT);
            return nullptr;
        }
        return std::make_unique<StreamReadableFile>(std::move(in), size);
    }
    std::unique_ptr<WritableFile> CreateNew(const std::string& path, FileError* error) override {
        // Checked first because ofstream would truncate an existing file. Any open failure after
        // that is reported as EACCES.
        if (Stat(path).exists) {
            if (error) *error = ErrorFromSystem(EEXIST);
            return nullptr;
        }
        std::ofstream out(fs::u8path(path), std::ios::binary);
        if (!out) {
            if (error) *error = ErrorFromSystem(EACCES);
            return nullptr;
        }
        return std::make_unique<StreamWritableFile>(std::move(out));
    }
    FileError Remove(const std::string& path) override {
        std::error_code ec;
        fs::remove(fs::u8path(path), ec);
        return FromErrorCode(ec);
    }
    std::vector<std::string> ListAttributes(const std::string&) override { return {}; }
    std::optional<Bytes> GetAttribute(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    FileError SetAttribute(const std::string&, const std::string&, const Bytes&) override {
        // Attributes cannot be written here. ENOSYS, mapped through ErrorFromSystem, tells callers
        // it is not supported.
        return ErrorFromSystem(ENOSYS);
    }
    std::optional<Bytes> NativeFinderInfo(const std::string&) override { return std::nullopt; }
    std::optional<Bytes> NativeResourceFork(const std::string&) override { return std::nullopt; }
    std::optional<std::string> Resolve(const std::string& path) override {
        std::error_code ec;
        auto resolved = fs::canonical(fs::u8path(path), ec);
        if (ec) return std::nullopt;
        return Utf8(resolved);
    }
    std::vector<MountEntry> MountTable() override {
        std::vector<MountEntry> entries;
#if defined(_WIN32)
        // Every drive letter in use, with the name of its file system ("NTFS", "exFAT").
        const DWORD drives = ::GetLogicalDrives();
        // Bit n of the mask stands for the letter 'A' + n; for example, a mask of 0b100 yields
        // only C.
        for (int letter = 0; letter < 26; ++letter) {
            if (!(drives & (DWORD(1) << letter))) continue;
            const std::string root = std::string(1, static_cast<char>('A' + letter)) + ":\\";
            char type[MAX_PATH + 1] = {};
            if (!::GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, type,
                                         sizeof type)) {
                continue;
            }
            // The root keeps the backslash form that GetVolumeInformationA wants; the mount point
            // uses a forward slash.
            entries.push_back({root, std::string(1, static_cast<char>('A' + letter)) + ":/", type});
        }
#endif
        return entries;
    }
};

#endif

}  // namespace

// One file system object per process, built on first call. Everything that uses it, including
// ListMeanwhile's background work and the attribute-free tables, shares that one instance.
FileSystem& RealFileSystem() {
#ifdef MT_POSIX
    static PosixFileSystem instance;
#else
    static PortableFileSystem instance;
#endif
    return instance;
}

}  // namespace mt
