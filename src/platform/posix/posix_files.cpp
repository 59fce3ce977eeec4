/*
 * Wraps raw descriptors for reading and writing: PosixReadableFile reads at offsets and reports
 * the open file's state and extended attributes, and PosixWritableFile writes, copies inside the
 * kernel where Linux allows, stamps dates and permissions and flushes. StateOfOpenFile works
 * through fstat on the descriptor, so it describes the file that was opened even if its name has
 * changed since.
 */
#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/extended_attributes.h"

namespace mt {

PosixReadableFile::PosixReadableFile(int fd, uint64_t length, bool owns)
    : fd_(fd), length_(length), owns_(owns) {}

// A descriptor lent with owns false stays open for its lender.
PosixReadableFile::~PosixReadableFile() {
    if (owns_) ::close(fd_);
}

size_t PosixReadableFile::ReadAt(uint64_t position, char* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        // pread leaves the file offset alone; the loop stops at end of file or on an error other
        // than EINTR, so a 100-byte file read at 90 for 20 bytes returns 10.
        ssize_t n = ::pread(fd_, buffer + done, count - done, static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void PosixReadableFile::ForgetCachedData() {
#if defined(POSIX_FADV_DONTNEED)
    // Clean pages are dropped; the reads after it go to the device.
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
#endif
}

namespace {
TimePoint TimeOf(int64_t seconds, int64_t nanoseconds) {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds)));
}
}  // namespace

std::optional<OpenFileState> StateOfOpenFile(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    OpenFileState state;
    // Anything but a regular file reports length 0.
    state.length = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
#if defined(__APPLE__)
    state.modified = TimeOf(st.st_mtimespec.tv_sec, st.st_mtimespec.tv_nsec);
    state.created = TimeOf(st.st_birthtimespec.tv_sec, st.st_birthtimespec.tv_nsec);
#else
    state.modified = TimeOf(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
#endif
#if defined(__linux__) && defined(STATX_BTIME)
    // On Linux the birth time is used only where statx marks it in stx_mask; otherwise created
    // stays as constructed.
    struct statx sx;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        state.created = TimeOf(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    }
#endif
    // Only the read, write and execute bits are kept.
    state.permissions = static_cast<uint32_t>(st.st_mode & 0777);
    state.device = static_cast<uint64_t>(st.st_dev);
    state.inode = static_cast<uint64_t>(st.st_ino);
    return state;
}

std::optional<OpenFileState> PosixReadableFile::State() const { return StateOfOpenFile(fd_); }

std::optional<std::vector<std::string>> PosixReadableFile::AttributeNames() {
    // The descriptor is non-negative, so the path is never used.
    return mt::AttributeNames(fd_, std::string());
}

std::optional<Bytes> PosixReadableFile::AttributeValue(const std::string& name) {
    return mt::AttributeValue(fd_, std::string(), name);
}

PosixWritableFile::~PosixWritableFile() {
    if (fd_ >= 0) ::close(fd_);
}

FileError PosixWritableFile::Write(const char* data, size_t count) {
    while (count > 0) {
        // The loop carries on after a short write; a write of zero bytes is reported as ENOSPC so
        // that the loop cannot spin.
        ssize_t n = ::write(fd_, data, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ErrorFromSystem(errno);
        if (n == 0) return ErrorFromSystem(ENOSPC);
        data += n;
        count -= static_cast<size_t>(n);
    }
    return {};
}

bool PosixWritableFile::CopyFrom(ReadableFile& source, uint64_t position, size_t count,
                                 size_t& copied, FileError& error) {
#if defined(__linux__)
    // Returns false when the caller must copy through its own buffers: the source is not a
    // PosixReadableFile, or an earlier call found that the kernel cannot do the copy. True means
    // the copy was attempted, with copied and error set.
    auto* from = dynamic_cast<PosixReadableFile*>(&source);
    if (!from || !copyRangeWorks_) return false;
    loff_t at = static_cast<loff_t>(position);
    ssize_t n;
    do {
        // The offset pointer reads the source at position without moving its file offset, while
        // the null offset writes at, and advances, the destination's own; fewer bytes than count
        // may be copied, and 0 at end of file.
        n = ::copy_file_range(from->fd(), &at, fd_, nullptr, count, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        // Kernels and file systems that cannot copy between these two files say so at once;
        // the data then goes through this process.
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EBADF) {
            // Remembered for the rest of this file's life, so later calls go straight to the
            // buffered copy.
            copyRangeWorks_ = false;
            return false;
        }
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

FileError PosixWritableFile::TakeDatesAndPermissions(const OpenFileState& state) {
    if (state.modified) {
        const auto since = state.modified->time_since_epoch();
        // floor keeps the nanoseconds non-negative before 1970: -1.5 s becomes -2 s plus
        // 500,000,000 ns.
        const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;  // the access date is the copy's own
        times[1].tv_sec = static_cast<time_t>(seconds.count());
        times[1].tv_nsec = static_cast<long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
        ::futimens(fd_, times);
    }
    ::fchmod(fd_, static_cast<mode_t>(state.permissions & 0777));
    return {};
}

FileError PosixWritableFile::Finish() {
    // EINVAL, from a descriptor that does not support syncing, is taken as done; the descriptor
    // stays open until the destructor.
    if (::fsync(fd_) != 0 && errno != EINVAL) return ErrorFromSystem(errno);
    return {};
}

}  // namespace mt
