#pragma once
// The Mac metadata of a file, from wherever the file carries it, in this order: natively on
// macOS, in extended attributes (also with the "user." and "osx." prefixes Linux uses), in
// an AppleDouble sidecar "._name" beside the file, and last, for the resource fork, in the
// "name/rsrc" entry through which Linux's HFS+ driver shows it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/mac/apple_double.h"

namespace mt {

// The 32 bytes of Finder info, or nullopt.
std::optional<Bytes> ReadFinderInfo(FileSystem& fs, const std::string& path);
// The four-character type code; empty when the file has none (or it is all zero bytes).
Bytes ReadMacType(FileSystem& fs, const std::string& path);
// The resource fork's bytes, or nullopt when the file has none (an empty fork is none).
std::optional<Bytes> ReadResourceFork(FileSystem& fs, const std::string& path);
// The resource fork's length; 0 when there is none. Reads no more than ReadResourceFork.
uint64_t ResourceForkLength(FileSystem& fs, const std::string& path);

// The parsed sidecar beside the file; nullopt when there is none (or it is a link or no
// AppleDouble).
std::optional<AppleDouble> ReadSidecar(FileSystem& fs, const std::string& path);

// What a scan keeps of a file's Mac metadata.
struct MacMetadataFacts {
    Bytes macType;  // empty when none (or all zero bytes)
    uint64_t resourceForkLength = 0;
    bool inAttributes = false;  // the Finder info or the fork came from an extended attribute
};

// The ways to a file's metadata, for MacMetadataFactsOf. Each function that is set is called
// at most once per name (the sidecar at most once in all); an empty one finds nothing.
struct MacMetadataAccess {
    std::function<std::optional<Bytes>()> nativeFinderInfo;
    std::function<std::optional<uint64_t>()> nativeForkLength;  // of a fork that is not empty
    std::vector<std::string> attributes;                        // the names the file lists
    std::function<std::optional<Bytes>(const std::string&)> attributeValue;
    std::function<std::optional<uint64_t>(const std::string&)> attributeLength;
    std::function<std::optional<AppleDouble>()> sidecar;
    std::function<uint64_t()> hfsForkLength;
};

// The type code and fork length that ReadMacType and ResourceForkLength give, found in the
// same order of places (native, the listed attributes, the sidecar, HFS+), from access.
MacMetadataFacts MacMetadataFactsOf(const MacMetadataAccess& access);

// The same asked of fs for the file at path (info: what Stat told of it), call by call: one
// listing of its attributes, the Mac ones among them, the sidecar only when sidecarListed.
MacMetadataFacts ReadMacMetadataFacts(FileSystem& fs, const std::string& path, const FileInfo& info,
                                      bool sidecarListed);

// Linux's HFS+ driver shows a file's fork as the entry "rsrc" inside it: the fork's length
// from what Stat tells of that entry and of the file (a folder's own "rsrc" is no fork).
uint64_t HfsForkLengthFrom(const FileInfo& fork, const FileInfo& file);
std::string HfsForkPath(const std::string& path);

// The names under which an extended attribute of Mac metadata may be stored.
std::vector<std::string> AttributeNameVariants(const std::string& macName);
// Whether an extended attribute's name is one of those of the Finder info or the fork.
bool IsFinderInfoAttribute(const std::string& name);
bool IsResourceForkAttribute(const std::string& name);

// The path of the AppleDouble sidecar of the file at path.
std::string SidecarPath(const std::string& path);

}  // namespace mt
