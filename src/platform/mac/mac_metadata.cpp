/*
 * Finds a file's Finder info and resource fork by trying places in a fixed order: the native call,
 * the extended attribute under each name variant, the AppleDouble sidecar, and, for the fork, the
 * HFS+ "rsrc" entry. The Read functions ask FileSystem directly and stop at the first place that
 * answers. MacMetadataFactsOf walks the same order through the callbacks of a MacMetadataAccess,
 * so a caller that already holds the attribute listing and knows whether a sidecar exists can skip
 * places known to be empty. ReadMacMetadataFacts wires those callbacks to FileSystem. The variant
 * lists are built once, on first use.
 */
#include "platform/mac/mac_metadata.h"

#include <algorithm>

namespace mt {

namespace {

constexpr const char* kFinderInfoName = "com.apple.FinderInfo";
constexpr const char* kResourceForkName = "com.apple.ResourceFork";

// Function-local statics, built on the first call and shared by every lookup after it.
const std::vector<std::string>& FinderInfoVariants() {
    static const std::vector<std::string> variants = AttributeNameVariants(kFinderInfoName);
    return variants;
}
const std::vector<std::string>& ResourceForkVariants() {
    static const std::vector<std::string> variants = AttributeNameVariants(kResourceForkName);
    return variants;
}

std::optional<Bytes> ReadAttribute(FileSystem& fs, const std::string& path,
                                   const std::vector<std::string>& variants) {
    // Variants are tried in AttributeNameVariants' order, so the plain name wins over the prefixed
    // ones when several are set.
    for (const auto& name : variants) {
        if (auto value = fs.GetAttribute(path, name)) return value;
    }
    return std::nullopt;
}

// Every place of the fork but the HFS+ one.
std::optional<Bytes> ReadForkBeforeHfs(FileSystem& fs, const std::string& path) {
    // An empty native fork counts as none and falls through to the attributes; a sidecar without a
    // fork entry falls through to nullopt.
    if (auto native = fs.NativeResourceFork(path); native && !native->empty()) return native;
    if (auto attribute = ReadAttribute(fs, path, ResourceForkVariants())) return attribute;
    if (auto sidecar = ReadSidecar(fs, path); sidecar && sidecar->resourceFork) {
        return sidecar->resourceFork;
    }
    return std::nullopt;
}

std::optional<Bytes> ReadHfsFork(FileSystem& fs, const std::string& path) {
    auto fork = ReadWholeFile(fs, HfsForkPath(path));
    // The folder test comes after the read, so a folder that holds an "rsrc" entry still gives
    // nullopt.
    if (!fork || fork->empty() || fs.Stat(path).isFolder) return std::nullopt;
    return fork;
}

uint64_t HfsForkLength(FileSystem& fs, const std::string& path) {
    const FileInfo fork = fs.Stat(HfsForkPath(path));
    // Asks Stat only, never reading the fork, and returns before the second Stat of path when the
    // entry is no fork.
    if (!fork.exists || fork.isFolder || fork.isSymlink || fork.size == 0) return 0;
    return HfsForkLengthFrom(fork, fs.Stat(path));
}

}  // namespace

// Elsewhere than on HFS+ the one look fails at once: a file holds no entries.
std::string HfsForkPath(const std::string& path) { return path + "/rsrc"; }

uint64_t HfsForkLengthFrom(const FileInfo& fork, const FileInfo& file) {
    if (!fork.exists || fork.isFolder || fork.isSymlink || fork.size == 0) return 0;
    // The file's own Stat decides, so a folder's "rsrc" child gives 0 however large it is.
    return file.isFolder ? 0 : fork.size;
}

MacMetadataFacts MacMetadataFactsOf(const MacMetadataAccess& access) {
    MacMetadataFacts facts;
    auto listed = [&access](const std::string& name) {
        return std::find(access.attributes.begin(), access.attributes.end(), name) !=
               access.attributes.end();
    };
    // The outer optional tells whether the sidecar was asked yet and the inner one what it
    // answered, so access.sidecar runs at most once even when both lookups below need it.
    std::optional<std::optional<AppleDouble>> sidecar;
    auto readSidecar = [&]() -> const std::optional<AppleDouble>& {
        if (!sidecar) sidecar = access.sidecar ? access.sidecar() : std::nullopt;
        return *sidecar;
    };

    std::optional<Bytes> finderInfo =
        access.nativeFinderInfo ? access.nativeFinderInfo() : std::nullopt;
    bool found = finderInfo.has_value();
    for (const auto& name : FinderInfoVariants()) {
        // With no attributes listed, the variant loop asks nothing.
        if (found || access.attributes.empty()) break;
        if (!listed(name) || !access.attributeValue) continue;
        // A listed name whose value cannot be read moves on to the next variant; inAttributes is
        // set only when an attribute supplied the value.
        if ((finderInfo = access.attributeValue(name))) {
            found = true;
            facts.inAttributes = true;
        }
    }
    if (!found && readSidecar()) finderInfo = readSidecar()->finderInfo;
    // The first four bytes are the type; for example, Finder info starting with "TEXT" gives
    // macType "TEXT", while four zero bytes or fewer than four bytes leave it empty.
    if (finderInfo && finderInfo->size() >= 4 && finderInfo->compare(0, 4, Bytes(4, '\0')) != 0) {
        facts.macType = finderInfo->substr(0, 4);
    }

    std::optional<uint64_t> fork;
    if (access.nativeForkLength) fork = access.nativeForkLength();
    for (const auto& name : ResourceForkVariants()) {
        if (fork || access.attributes.empty()) break;
        if (!listed(name) || !access.attributeLength) continue;
        if ((fork = access.attributeLength(name))) facts.inAttributes = true;
    }
    if (!fork && readSidecar() && readSidecar()->resourceFork) {
        fork = readSidecar()->resourceFork->size();
    }
    // The HFS+ entry is asked only after every other place came back empty.
    if (!fork && access.hfsForkLength) fork = access.hfsForkLength();
    facts.resourceForkLength = fork.value_or(0);
    return facts;
}

MacMetadataFacts ReadMacMetadataFacts(FileSystem& fs, const std::string& path, const FileInfo& info,
                                      bool sidecarListed) {
    MacMetadataAccess access;
    // The lambdas hold fs, path and info by reference; that holds because MacMetadataFactsOf calls
    // them all before this function returns.
    access.nativeFinderInfo = [&] { return fs.NativeFinderInfo(path); };
    access.nativeForkLength = [&]() -> std::optional<uint64_t> {
        auto native = fs.NativeResourceFork(path);
        if (!native || native->empty()) return std::nullopt;
        return native->size();
    };
    access.attributes = fs.ListAttributes(path);
    access.attributeValue = [&](const std::string& name) { return fs.GetAttribute(path, name); };
    access.attributeLength = [&](const std::string& name) -> std::optional<uint64_t> {
        auto value = fs.GetAttribute(path, name);
        if (!value) return std::nullopt;
        return value->size();
    };
    // Left unset when false, so the sidecar's path is never looked at.
    if (sidecarListed) {
        access.sidecar = [&]() -> std::optional<AppleDouble> { return ReadSidecar(fs, path); };
    }
    // Uses the caller's info for the file rather than a second Stat of path.
    access.hfsForkLength = [&] { return HfsForkLengthFrom(fs.Stat(HfsForkPath(path)), info); };
    return MacMetadataFactsOf(access);
}

// For "com.apple.FinderInfo": that name, "user.com.apple.FinderInfo" and
// "osx.com.apple.FinderInfo".
std::vector<std::string> AttributeNameVariants(const std::string& macName) {
    return {macName, "user." + macName, "osx." + macName};
}

bool IsFinderInfoAttribute(const std::string& name) {
    const auto& variants = FinderInfoVariants();
    return std::find(variants.begin(), variants.end(), name) != variants.end();
}

bool IsResourceForkAttribute(const std::string& name) {
    const auto& variants = ResourceForkVariants();
    return std::find(variants.begin(), variants.end(), name) != variants.end();
}

// "/a/b.txt" gives "/a/._b.txt"; a path without a slash, "b.txt", gives "._b.txt".
std::string SidecarPath(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return SidecarName(path);
    return path.substr(0, slash + 1) + SidecarName(path.substr(slash + 1));
}

std::optional<AppleDouble> ReadSidecar(FileSystem& fs, const std::string& path) {
    std::string sidecar = SidecarPath(path);
    FileInfo info = fs.Stat(sidecar);
    // Links, folders and special files are refused before any read.
    if (!info.exists || info.isFolder || info.isSymlink || info.isSpecial) return std::nullopt;
    // A "._name" larger than any real sidecar is no sidecar to read into memory.
    if (info.size > kMostSidecarBytes) return std::nullopt;
    auto bytes = ReadWholeFile(fs, sidecar);
    if (!bytes) return std::nullopt;
    return ParseAppleDouble(*bytes);
}

std::optional<Bytes> ReadFinderInfo(FileSystem& fs, const std::string& path) {
    if (auto native = fs.NativeFinderInfo(path)) return native;
    if (auto attribute = ReadAttribute(fs, path, FinderInfoVariants())) return attribute;
    // A sidecar without a Finder info entry ends the search with nullopt.
    if (auto sidecar = ReadSidecar(fs, path)) return sidecar->finderInfo;
    return std::nullopt;
}

Bytes ReadMacType(FileSystem& fs, const std::string& path) {
    auto info = ReadFinderInfo(fs, path);
    if (!info || info->size() < 4) return {};
    Bytes type = info->substr(0, 4);
    // An all-zero type counts as none, the same rule MacMetadataFactsOf keeps.
    if (type == Bytes(4, '\0')) return {};
    return type;
}

std::optional<Bytes> ReadResourceFork(FileSystem& fs, const std::string& path) {
    if (auto fork = ReadForkBeforeHfs(fs, path)) return fork;
    return ReadHfsFork(fs, path);
}

uint64_t ResourceForkLength(FileSystem& fs, const std::string& path) {
    // Outside HFS+ the fork is read whole to learn its length; only the HFS+ entry is measured by
    // Stat.
    if (auto fork = ReadForkBeforeHfs(fs, path)) return fork->size();
    return HfsForkLength(fs, path);
}

}  // namespace mt
