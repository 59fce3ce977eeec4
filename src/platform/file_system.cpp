// What every file system shares: errors as values, the whole-file read, and the defaults of
// the calls a file system may do better.

#include "platform/file_system.h"

#include <cerrno>
#include <cstring>

#include "base/parallel_run.h"
#include "platform/folder_facts.h"

namespace mt {

// errnum 0 gives code 0, which ok() treats as success. An errnum outside the cases below, such as
// 7, gives code 1007.
FileError ErrorFromSystem(int errnum) {
    FileError e;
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
        default: e.code = kOtherErrorBase + errnum; break;
    }
    return e;
}

// The reason a file could not be opened is dropped. A single ReadAt fills the data, and the result
// is cut to what that one call gave.
std::optional<Bytes> ReadWholeFile(FileSystem& fs, const std::string& path) {
    FileError error;
    auto file = fs.OpenRead(path, &error);
    if (!file) return std::nullopt;
    Bytes data;
    uint64_t length = file->Length();
    data.resize(static_cast<size_t>(length));
    size_t got = length ? file->ReadAt(0, data.data(), data.size()) : 0;
    data.resize(got);
    return data;
}

// The default FolderFacts is built over this object, so a derived file system that keeps it
// gathers facts through its own overridden calls.
FileSystem::FileSystem() : oneByOne_(std::make_unique<OneByOneFolderFacts>(*this)) {}

FileSystem::~FileSystem() = default;

std::future<std::vector<DirEntry>> FileSystem::ListMeanwhile(const std::string& folder) {
    return MadeNow([&] { return List(folder); });
}

FolderFacts& FileSystem::folderFacts() { return *oneByOne_; }

// The default never fails and leaves error untouched, but the hold it returns holds nothing.
std::unique_ptr<FolderHold> FileSystem::HoldFolder(const std::string&, bool, FileError*) {
    return std::make_unique<FolderHold>();
}

}  // namespace mt
