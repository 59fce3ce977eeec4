#pragma once
// The extended attributes of a file on Linux and macOS, asked of an open descriptor
// (fd >= 0) or, without one, of the entry at path without following a final link. The one
// implementation that PosixFileSystem and the Linux gather share. Private to the platform.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace mt {

// The names the file lists; empty when it has none (also where the file system keeps none),
// nullopt when they could not be listed.
std::optional<std::vector<std::string>> AttributeNames(int fd, const std::string& path);
// The value of one attribute; nullopt when the file has no such attribute.
std::optional<Bytes> AttributeValue(int fd, const std::string& path, const std::string& name);
// Its length, without reading it.
std::optional<uint64_t> AttributeLength(int fd, const std::string& path, const std::string& name);
// Sets one attribute of the entry at path (a link is not followed).
FileError SetAttributeAt(const std::string& path, const std::string& name, const Bytes& value);

}  // namespace mt
