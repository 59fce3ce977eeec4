#pragma once
// Files opened through POSIX descriptors: what PosixFileSystem hands out, and what the Linux
// gather gives its readers. Private to the platform layer.

#include <cerrno>
#include <cstdint>

#include "platform/file_system.h"

namespace mt {

class PosixReadableFile : public ReadableFile {
public:
    // owns: the descriptor is closed with this object; otherwise the caller closes it.
    PosixReadableFile(int fd, uint64_t length, bool owns = true);
    ~PosixReadableFile() override;
    PosixReadableFile(const PosixReadableFile&) = delete;
    PosixReadableFile& operator=(const PosixReadableFile&) = delete;
    int fd() const { return fd_; }
    uint64_t Length() const override { return length_; }
    // pread until count bytes or the end; an interrupted read is tried again.
    size_t ReadAt(uint64_t position, char* buffer, size_t count) override;
    std::optional<OpenFileState> State() const override;
    std::optional<std::vector<std::string>> AttributeNames() override;
    std::optional<Bytes> AttributeValue(const std::string& name) override;
    void ForgetCachedData() override;

private:
    const int fd_;
    const uint64_t length_;
    const bool owns_;
};

// What fstat (and on Linux statx, for the birth time) tells of the open file fd.
std::optional<OpenFileState> StateOfOpenFile(int fd);

class PosixWritableFile : public WritableFile {
public:
    explicit PosixWritableFile(int fd) : fd_(fd) {}
    ~PosixWritableFile() override;
    PosixWritableFile(const PosixWritableFile&) = delete;
    PosixWritableFile& operator=(const PosixWritableFile&) = delete;
    FileError Write(const char* data, size_t count) override;
    // The kernel's copy_file_range on Linux; false elsewhere, and once it said it cannot.
    bool CopyFrom(ReadableFile& source, uint64_t position, size_t count, size_t& copied,
                  FileError& error) override;
    // futimens and fchmod; a file system that keeps neither (FAT) is left as it is.
    FileError TakeDatesAndPermissions(const OpenFileState& state) override;
    // fsync; the descriptor is closed with the object.
    FileError Finish() override;

private:
    int fd_;
    bool copyRangeWorks_ = true;
};

}  // namespace mt
