#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <unistd.h>

namespace mt {

PosixReadableFile::PosixReadableFile(int fd, uint64_t length, bool owns)
    : fd_(fd), length_(length), owns_(owns) {}

PosixReadableFile::~PosixReadableFile() {
    if (owns_) ::close(fd_);
}

size_t PosixReadableFile::ReadAt(uint64_t position, char* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd_, buffer + done, count - done, static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

PosixWritableFile::~PosixWritableFile() {
    if (fd_ >= 0) ::close(fd_);
}

FileError PosixWritableFile::Write(const char* data, size_t count) {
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

bool PosixWritableFile::CopyFrom(ReadableFile& source, uint64_t position, size_t count,
                                 size_t& copied, FileError& error) {
#if defined(__linux__)
    auto* from = dynamic_cast<PosixReadableFile*>(&source);
    if (!from || !copyRangeWorks_) return false;
    loff_t at = static_cast<loff_t>(position);
    ssize_t n;
    do {
        n = ::copy_file_range(from->fd(), &at, fd_, nullptr, count, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        // Kernels and file systems that cannot copy between these two files say so at once;
        // the data then goes through this process.
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EBADF) {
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

FileError PosixWritableFile::Finish() {
    FileError result;
    if (::fsync(fd_) != 0 && errno != EINVAL) result = ErrorFromSystem(errno);
    if (::close(fd_) != 0 && result.ok()) result = ErrorFromSystem(errno);
    fd_ = -1;
    return result;
}

}  // namespace mt
