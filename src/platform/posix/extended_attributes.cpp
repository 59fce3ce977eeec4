/*
 * Puts the Linux and macOS extended-attribute calls behind one signature, using the descriptor
 * form when fd is non-negative and the no-follow path form otherwise; on other systems every call
 * reports no names, no value or ENOTSUP. A listing comes back as names packed end to end, each
 * ended by a NUL, which SplitNames cuts apart. A value is read in two calls: first its length with
 * a null buffer, then the bytes into a buffer of that size.
 */
#include "platform/posix/extended_attributes.h"

#include <cerrno>

#if defined(__linux__) || defined(__APPLE__)
#include <sys/xattr.h>
#define MT_HAVE_XATTR 1
#endif

namespace mt {

namespace {

#ifdef MT_HAVE_XATTR
// The system's calls under one name on both systems; a path's final link is not followed.
ssize_t ListNames(int fd, const std::string& path, char* buffer, size_t size) {
#if defined(__linux__)
    return fd >= 0 ? ::flistxattr(fd, buffer, size) : ::llistxattr(path.c_str(), buffer, size);
#else
    return fd >= 0 ? ::flistxattr(fd, buffer, size, 0)
                   : ::listxattr(path.c_str(), buffer, size, XATTR_NOFOLLOW);
#endif
}

ssize_t GetValue(int fd, const std::string& path, const std::string& name, void* value,
                 size_t size) {
#if defined(__linux__)
    return fd >= 0 ? ::fgetxattr(fd, name.c_str(), value, size)
                   : ::lgetxattr(path.c_str(), name.c_str(), value, size);
#else
    return fd >= 0 ? ::fgetxattr(fd, name.c_str(), value, size, 0, 0)
                   : ::getxattr(path.c_str(), name.c_str(), value, size, 0, XATTR_NOFOLLOW);
#endif
}
#endif

std::vector<std::string> SplitNames(const char* buffer, size_t size) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && buffer[end] != '\0') ++end;
        // Empty pieces are skipped, so a trailing NUL or two in a row add no name: "a\0b\0" with
        // size 4 yields "a" and "b".
        if (end > start) names.emplace_back(buffer + start, end - start);
        start = end + 1;
    }
    return names;
}

}  // namespace

std::optional<std::vector<std::string>> AttributeNames(int fd, const std::string& path) {
#ifdef MT_HAVE_XATTR
    // A file system without extended attributes has none to list; any other failure is one.
    auto failed = []() -> std::optional<std::vector<std::string>> {
        if (errno == ENOTSUP) return std::vector<std::string>();
        return std::nullopt;
    };
    // Most files list few names or none: a small buffer first, a larger one when it is short.
    char small[256];
    // A non-negative result is the byte length of the packed names, and zero gives an empty list.
    ssize_t n = ListNames(fd, path, small, sizeof small);
    if (n >= 0) return SplitNames(small, static_cast<size_t>(n));
    if (errno != ERANGE) return failed();
    std::string buffer(4096, '\0');
    // Tries 4096, 65536, 1 MiB and 16 MiB in turn; ERANGE means the list outgrew the buffer, and a
    // list still too long after the last try is reported as unlistable.
    for (int attempt = 0; attempt < 4; ++attempt) {
        n = ListNames(fd, path, buffer.data(), buffer.size());
        if (n >= 0) return SplitNames(buffer.data(), static_cast<size_t>(n));
        if (errno != ERANGE) return failed();
        buffer.resize(buffer.size() * 16);
    }
    return std::nullopt;
#else
    (void)fd, (void)path;
    return std::vector<std::string>();
#endif
}

std::optional<Bytes> AttributeValue(int fd, const std::string& path, const std::string& name) {
#ifdef MT_HAVE_XATTR
    // A null buffer of size zero asks only for the value's length.
    const ssize_t size = GetValue(fd, path, name, nullptr, 0);
    if (size < 0) return std::nullopt;
    Bytes value(static_cast<size_t>(size), '\0');
    // The value may change between the two calls: one that shrank is cut to the bytes read, one
    // that grew past the first length fails with ERANGE and gives nullopt.
    const ssize_t n = GetValue(fd, path, name, value.data(), value.size());
    if (n < 0) return std::nullopt;
    value.resize(static_cast<size_t>(n));
    return value;
#else
    (void)fd, (void)path, (void)name;
    return std::nullopt;
#endif
}

// Uses the same length-only call as AttributeValue, so any failure, a missing attribute included,
// gives nullopt.
std::optional<uint64_t> AttributeLength(int fd, const std::string& path, const std::string& name) {
#ifdef MT_HAVE_XATTR
    const ssize_t size = GetValue(fd, path, name, nullptr, 0);
    if (size < 0) return std::nullopt;
    return static_cast<uint64_t>(size);
#else
    (void)fd, (void)path, (void)name;
    return std::nullopt;
#endif
}

// Takes no descriptor and passes no create or replace flag, so an attribute is created when absent
// and overwritten when present.
FileError SetAttributeAt(const std::string& path, const std::string& name, const Bytes& value) {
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
    (void)path, (void)name, (void)value;
    return ErrorFromSystem(ENOTSUP);
#endif
}

}  // namespace mt
