/*
 * Finds AppleDouble sidecars whose file is missing from their own folder and renames each into the
 * one folder of the tree that holds that file. A first pass only asks whether any sidecar is
 * apart, so the common case costs one lookup per sidecar. Only then does a map from plain file
 * names to listing indexes find the candidate homes. Each rename, refusal over several homes, and
 * failure adds a log line, and touched ends sorted without duplicates.
 */
#include "mediafolder/sidecar_reunion.h"

#include <algorithm>
#include <unordered_map>

#include "platform/mac/apple_double.h"

namespace mt {

namespace {

constexpr std::string_view kSidecarPrefix = "._";

// A name must be longer than "._" itself, and folders and links never count.
bool IsSidecarEntry(const DirEntry& entry) {
    return !entry.isFolder && !entry.isSymlink && entry.name.size() > kSidecarPrefix.size() &&
           entry.name.compare(0, kSidecarPrefix.size(), kSidecarPrefix) == 0;
}

// Binary search: the listing must be sorted by the same byte order as Bytes' <, or names that are
// present are missed.
const DirEntry* Find(const std::vector<DirEntry>& listing, const Bytes& name) {
    auto it =
        std::lower_bound(listing.begin(), listing.end(), name,
                         [](const DirEntry& entry, const Bytes& n) { return entry.name < n; });
    return it != listing.end() && it->name == name ? &*it : nullptr;
}

}  // namespace

Reunion ReuniteSidecars(FileSystem& fs, const std::vector<TreeListing>& listings) {
    Reunion reunion;
    bool anyApart = false;
    for (const TreeListing& listing : listings) {
        for (const DirEntry& entry : *listing.entries) {
            if (IsSidecarEntry(entry)) {
                anyApart =
                    anyApart || !Find(*listing.entries, entry.name.substr(kSidecarPrefix.size()));
            }
        }
    }
    // Most scans find every sidecar beside its file: nothing more to look at.
    if (!anyApart) return reunion;
    // Where each plain file of the tree lies, by name.
    std::unordered_map<Bytes, std::vector<size_t>> filesAt;
    for (size_t k = 0; k < listings.size(); ++k) {
        for (const DirEntry& entry : *listings[k].entries) {
            if (!entry.isFolder && !entry.isSymlink) filesAt[entry.name].push_back(k);
        }
    }
    for (const TreeListing& listing : listings) {
        for (const DirEntry& entry : *listing.entries) {
            if (!IsSidecarEntry(entry)) continue;
            const Bytes file = entry.name.substr(kSidecarPrefix.size());
            if (Find(*listing.entries, file)) continue;
            // The folders that hold the file without a sidecar of their own.
            std::vector<size_t> homes;
            // operator[] adds an empty entry for a name no folder holds, leaving homes empty.
            for (size_t k : filesAt[file]) {
                // A folder whose file already has a sidecar of that name is no home, so the rename
                // never replaces one.
                if (!Find(*listings[k].entries, entry.name)) homes.push_back(k);
            }
            const std::string from = JoinPath(listing.folder, entry.name);
            // A sidecar whose file is nowhere is nobody's to move; one whose file is in
            // several folders is not ours to choose for.
            if (homes.size() > 1) {
                reunion.lines.push_back("Sidecar left apart: its file is in more than one folder " +
                                        from);
            }
            // No home is skipped silently; several were logged above.
            if (homes.size() != 1) continue;
            const std::string& home = listings[homes.front()].folder;
            const std::string to = JoinPath(home, entry.name);
            const FileError error = fs.Rename(from, to);
            if (error.ok()) {
                reunion.lines.push_back("Sidecar put back beside its file " + to);
                // Both folders changed: one lost the entry, the other gained it.
                reunion.touched.push_back(listing.folder);
                reunion.touched.push_back(home);
            } else {
                reunion.lines.push_back("Sidecar apart from its file could not be put back (" +
                                        error.message + ") " + from);
            }
        }
    }
    // A folder touched by several moves is kept once.
    std::sort(reunion.touched.begin(), reunion.touched.end());
    reunion.touched.erase(std::unique(reunion.touched.begin(), reunion.touched.end()),
                          reunion.touched.end());
    return reunion;
}

}  // namespace mt
