// The file system where no POSIX calls are (Windows): the standard library's, without
// extended attributes, Mac metadata or a faster gather.

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/file_system.h"
#include "platform/sorted_listing.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace mt {

namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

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

class StreamReadableFile : public ReadableFile {
public:
    StreamReadableFile(std::ifstream in, uint64_t length) : in_(std::move(in)), length_(length) {}
    uint64_t Length() const override { return length_; }
    size_t ReadAt(uint64_t position, char* buffer, size_t count) override {
        if (position >= length_) return 0;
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
    FileError Write(const char* data, size_t count) override {
        out_.write(data, static_cast<std::streamsize>(count));
        return out_ ? FileError{} : ErrorFromSystem(EIO);
    }
    FileError Finish() override {
        out_.close();
        return out_ ? FileError{} : ErrorFromSystem(EIO);
    }

private:
    std::ofstream out_;
};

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
        if (fs::is_regular_file(status)) info.size = fs::file_size(fs::u8path(path), ec);
        return info;
    }
    std::vector<DirEntry> List(const std::string& folder) override {
        SortedListing listing;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fs::u8path(folder), ec)) {
            const bool isSymlink = e.is_symlink(ec);
            listing.Add(Utf8(e.path().filename()), e.is_directory(ec) && !isSymlink, isSymlink);
        }
        return listing.Take();
    }
    FileError CreateFolder(const std::string& path) override {
        std::error_code ec;
        if (!fs::create_directory(fs::u8path(path), ec) && !ec) return ErrorFromSystem(EEXIST);
        return FromErrorCode(ec);
    }
    FileError Rename(const std::string& from, const std::string& to) override {
        if (Stat(to).exists) return ErrorFromSystem(EEXIST);
        std::error_code ec;
        fs::rename(fs::u8path(from), fs::u8path(to), ec);
        return FromErrorCode(ec);
    }
    std::unique_ptr<ReadableFile> OpenRead(const std::string& path, FileError* error) override {
        std::error_code ec;
        auto size = fs::file_size(fs::u8path(path), ec);
        std::ifstream in(fs::u8path(path), std::ios::binary);
        if (ec || !in) {
            if (error) *error = ErrorFromSystem(ENOENT);
            return nullptr;
        }
        return std::make_unique<StreamReadableFile>(std::move(in), size);
    }
    std::unique_ptr<WritableFile> CreateNew(const std::string& path, FileError* error) override {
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
        for (int letter = 0; letter < 26; ++letter) {
            if (!(drives & (DWORD(1) << letter))) continue;
            const std::string root = std::string(1, static_cast<char>('A' + letter)) + ":\\";
            char type[MAX_PATH + 1] = {};
            if (!::GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, type,
                                         sizeof type)) {
                continue;
            }
            entries.push_back({root, std::string(1, static_cast<char>('A' + letter)) + ":/", type});
        }
    }  // namespace

    FileSystem& RealFileSystem() {
        static PortableFileSystem instance;
        return instance;
    }

}  // namespace mt
