#include "platform/linux/linux_folder_facts.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>

#include "base/parallel_run.h"
#include "platform/folder_item.h"
#include "platform/hooks.h"
#include "platform/linux/linux_stat.h"
#include "platform/mac/apple_double.h"
#include "platform/mac/mac_metadata.h"
#include "platform/posix/extended_attributes.h"
#include "platform/posix/posix_files.h"

namespace mt {

namespace {

// The file-system type Linux's HFS+ driver reports: only there does "name/rsrc" hold a fork.
constexpr long kHfsPlusMagic = 0x482b;
// Below this many entries a gather runs on the calling thread. Measured on a warm ext4 folder:
// a file takes about 4 us to gather, two threads about 35 us to start and join; at 64 files
// a second thread saves about as much as it costs under load, above it clearly more.
constexpr size_t kParallelFrom = 64;
// Each thread is given at least this many entries (about 130 us of work by the figures
// above), so that a gather of a few hundred files does not wake a core for a handful.
constexpr size_t kEntriesPerThread = 32;
// Entries kept in flight where the volume makes calls wait (a network share, a FUSE mirror, a
// cold disk): there a gather is bound by round trips, not by cores. Measured on slowfs at
// 1 ms a call, a scan of 20,000 files on 2 cores: 16 in flight 7.0 s, 32 3.7 s, 64 1.9 s; 128
// and 256 no faster (3.4 s, 2.9 s, in runs whose own floor had slowed from 1.6 to 2.4 s):
// past 64 the machine's round trips a second are the bound, and more threads only cost.
constexpr unsigned kInFlightWhereCallsWait = 64;
// Entries gathered first on the calling thread, to see whether the volume makes calls wait.
constexpr size_t kProbeEntries = 8;

// The times the calling thread has waited (given up its core of its own accord) so far: a
// thread that finds what it asks for in memory does not wait, one whose calls go to a disk or
// a server does at nearly every call.
long WaitsSoFar() {
    struct rusage usage;
    return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : 0;
}

// Whether calls that waited this many times in all, for this many entries, came from a
// volume that makes calls wait: at least every other entry waited.
bool CallsWait(long waits, size_t entries) {
    return entries > 0 && static_cast<size_t>(waits) * 2 >= entries;
}

// A data fork whose every read gives nothing, for GatherFaults::ReadFails.
class UnreadableFile : public ReadableFile {
public:
    explicit UnreadableFile(uint64_t length) : length_(length) {}
    uint64_t Length() const override { return length_; }
    size_t ReadAt(uint64_t, char*, size_t) override { return 0; }

private:
    const uint64_t length_;
};

// The sidecar named in folder dirfd, read whole and parsed; nullopt when it is no plain file
// or no AppleDouble.
std::optional<AppleDouble> SidecarAt(int dirfd, const Bytes& name) {
    const Bytes sidecar = SidecarName(name);
    int fd = ::openat(dirfd, sidecar.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st;
    std::optional<AppleDouble> parsed;
    // A "._name" larger than any real sidecar is no sidecar to read into memory.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) <= kMostSidecarBytes) {
        PosixReadableFile file(fd, static_cast<uint64_t>(st.st_size), false);
        Bytes bytes(static_cast<size_t>(st.st_size), '\0');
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
    int dirfd = -1;
    std::string folder;
    bool hfs = false;
    std::vector<Bytes> sidecars;
    std::shared_ptr<const AttributeFreeTable> attributeFree;
    bool rememberAttributeFree = false;
    const GatherFaults* faults = nullptr;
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
    if (!access.attributes.empty()) {
        access.attributeValue = [&](const std::string& attribute) {
            return AttributeValue(fd, path, attribute);
        };
        access.attributeLength = [&](const std::string& attribute) {
            return AttributeLength(fd, path, attribute);
        };
    }
    if (facts.metadataInSidecar) {
        access.sidecar = [&] { return SidecarAt(place.dirfd, request.name); };
    }
    // Elsewhere than on HFS+ a file holds no "rsrc" entry; through a link it might.
    if (place.hfs || info.isSymlink) {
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
    const MacMetadataFacts metadata = MacMetadataFactsOf(access);
    facts.macType = metadata.macType;
    facts.resourceForkLength = metadata.resourceForkLength;
    facts.metadataInAttributes = metadata.inAttributes;
}

int OpenEntry(const GatherPlace& place, const Bytes& name) {
    if (place.faults) {
        if (const int error = place.faults->OpenError(name)) {
            errno = error;
            return -1;
        }
    }
    return ::openat(place.dirfd, name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

std::optional<std::vector<std::string>> ListEntryAttributes(const GatherPlace& place,
                                                            const Bytes& name, int fd,
                                                            const std::string& path) {
    if (place.faults && place.faults->AttributeListingError(name) != 0) return std::nullopt;
    return AttributeNames(fd, path);
}

// The facts of one entry, relative to the folder's descriptor: the file opened once when its
// data is to be read (statx and the attribute listing then ask the open file), else one statx
// and one attribute listing by name; no listing for a file that the last gather found
// without attributes and whose change time has not moved since. The same answers as
// GatherFactsOneByOne. attributeFree gets the file's stamp when it has no attributes.
void GatherOne(const GatherPlace& place, const FactsRequest& request, const DataReader& reader,
               size_t position, GatheredFacts& out, FileStamp& attributeFree) {
    if (!IsPlainEntryName(request.name)) return;
    if (place.faults) place.faults->BeforeEntry(request.name);
    const char* name = request.name.c_str();
    int fd = -1;
    struct statx sx;
    if (request.readData) {
        fd = OpenEntry(place, request.name);
        if (fd >= 0 && ::statx(fd, "", AT_EMPTY_PATH, kStatxMask, &sx) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0 && ::statx(place.dirfd, name, AT_SYMLINK_NOFOLLOW, kStatxMask, &sx) != 0) return;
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
    const FileStamp stamp = place.rememberAttributeFree ? StampOf(sx) : FileStamp{};
    const bool knownFree =
        fd < 0 && place.attributeFree && place.attributeFree->Has(position, stamp);
    // The path is asked by name only where attributes are to be read without the open file.
    const std::string path =
        fd >= 0 || knownFree ? std::string() : JoinPath(place.folder, request.name);
    bool listed = knownFree;
    if (!knownFree) {
        auto names = ListEntryAttributes(place, request.name, fd, path);
        listed = names.has_value();
        if (names) access.attributes = std::move(*names);
    }
    // Only a file seen to have no attributes is one; a listing that failed tells nothing, and
    // the next gather lists again.
    if (listed && access.attributes.empty()) attributeFree = stamp;
    // Most files hold no Mac metadata in any of the places it could be: nothing to look at.
    const bool metadataPossible =
        !access.attributes.empty() || facts.metadataInSidecar || place.hfs || info.isSymlink;
    if (metadataPossible) GatherMacMetadata(place, request, info, fd, path, access, facts);

    if (fd >= 0 && reader && S_ISREG(sx.stx_mode)) {
        if (place.faults && place.faults->ReadFails(request.name)) {
            UnreadableFile data(sx.stx_size);
            out.read = reader(data);
        } else {
            PosixReadableFile data(fd, sx.stx_size, false);
            out.read = reader(data);
        }
    }
}

}  // namespace

void LinuxFolderFacts::GatherInto(const std::string& folder, const std::vector<DirEntry>& listing,
                                  const std::vector<FactsRequest>& requests,
                                  const DataReader& reader,
                                  const std::function<void(size_t, GatheredFacts&&)>& take) {
    if (requests.empty()) return;
    const int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) {
        OneByOneFolderFacts(fs_).GatherInto(folder, listing, requests, reader, take);
        return;
    }
    struct statfs fsInfo;
    const bool typeKnown = ::fstatfs(dirfd, &fsInfo) == 0;
    GatherPlace place;
    place.dirfd = dirfd;
    place.folder = folder;
    place.hfs = typeKnown && fsInfo.f_type == kHfsPlusMagic;
    place.sidecars = ListedSidecars(listing);
    place.faults = faults_;
    struct stat folderInfo;
    const bool folderKnown = ::fstat(dirfd, &folderInfo) == 0;
    AttributeFreeFiles::Folder key;
    if (typeKnown && ChangeTimesCoverAttributes(static_cast<long>(fsInfo.f_type)) && folderKnown) {
        key = {static_cast<uint64_t>(folderInfo.st_dev), static_cast<uint64_t>(folderInfo.st_ino)};
        place.attributeFree = attributeFree_.Of(key);
        place.rememberAttributeFree = true;
    }
    std::vector<FileStamp> stamps(requests.size());
    auto job = [&](size_t i) {
        assert(i < requests.size());
        GatheredFacts gathered;
        GatherOne(place, requests[i], reader, i, gathered, stamps[i]);
        take(i, std::move(gathered));
    };
    const std::optional<uint64_t> device =
        folderKnown ? std::optional<uint64_t>(folderInfo.st_dev) : std::nullopt;
    try {
        // The first entries here, one by one, unless the volume made calls wait last time:
        // whether they wait decides how many go in flight.
        size_t first = 0;
        bool waits = Waits(device);
        if (!waits) {
            long waited = 0;
            const size_t probe = std::min(requests.size(), kProbeEntries);
            for (; first < probe; ++first) {
                const long before = WaitsSoFar();
                job(first);
                waited += WaitsSoFar() - before;
                YieldToEventLoop();
            }
            waits = CallsWait(waited, probe);
        }
        const size_t rest = requests.size() - first;
        auto restJob = [&](size_t k) { job(first + k); };
        if (waits && rest > 0) {
            const unsigned threads =
                static_cast<unsigned>(std::min<size_t>(kInFlightWhereCallsWait, rest));
            std::atomic<long> waited{0};
            RunInParallel(
                rest, threads,
                [&](size_t k) {
                    const long before = WaitsSoFar();
                    restJob(k);
                    waited.fetch_add(WaitsSoFar() - before, std::memory_order_relaxed);
                },
                YieldToEventLoop);
            // A cold disk warms: the next gather looks again.
            NoteWaits(device, CallsWait(waited.load(), rest));
        } else {
            NoteWaits(device, waits);
            const unsigned cores = CoresForWork();
            const size_t wanted = (rest + kEntriesPerThread - 1) / kEntriesPerThread;
            const unsigned threads = static_cast<unsigned>(std::min<size_t>(cores, wanted));
            if (rest < kParallelFrom || threads < 2) {
                for (size_t k = 0; k < rest; ++k) {
                    restJob(k);
                    YieldToEventLoop();
                }
            } else {
                RunInParallel(rest, threads, restJob, YieldToEventLoop);
            }
        }
    } catch (...) {
        ::close(dirfd);
        throw;
    }
    ::close(dirfd);
    if (place.rememberAttributeFree) attributeFree_.Remember(key, stamps);
}

bool LinuxFolderFacts::Waits(std::optional<uint64_t> device) const {
    std::lock_guard<std::mutex> lock(waitingMutex_);
    return device && waitingDevices_.count(*device) > 0;
}

void LinuxFolderFacts::NoteWaits(std::optional<uint64_t> device, bool waits) {
    if (!device) return;
    std::lock_guard<std::mutex> lock(waitingMutex_);
    if (waits) {
        waitingDevices_.insert(*device);
    } else {
        waitingDevices_.erase(*device);
    }
}

std::vector<std::vector<DirEntry>> LinuxFolderFacts::ListEach(
    FileSystem& fs, const std::vector<std::string>& folders) {
    std::vector<std::vector<DirEntry>> listings(folders.size());
    if (folders.empty()) return listings;
    // The first here; whether it waited decides whether the others are asked at once.
    const long before = WaitsSoFar();
    listings[0] = fs.List(folders[0]);
    const bool waits = WaitsSoFar() - before > 0;
    YieldToEventLoop();
    const size_t rest = folders.size() - 1;
    if (waits && rest > 1) {
        RunInParallel(
            rest, static_cast<unsigned>(std::min<size_t>(kInFlightWhereCallsWait, rest)),
            [&](size_t k) { listings[k + 1] = fs.List(folders[k + 1]); }, YieldToEventLoop);
    } else {
        for (size_t k = 1; k < folders.size(); ++k) {
            listings[k] = fs.List(folders[k]);
            YieldToEventLoop();
        }
    }
    return listings;
}

}  // namespace mt
