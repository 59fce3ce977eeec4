/*
 * Builds a folder tree from a flat list of file paths with their digests, plus any folders named
 * as empty, and then hashes it from the bottom up. Every input is checked before hashing starts:
 * path syntax, digest length, duplicates, and a path used both as a file and as a folder. The
 * first failure returns only an error. Folders live in a map keyed by path, "" being the root, and
 * each records its files and sub-folder names. Hashing visits folders deepest first, so each
 * sub-folder's result is in done before its parent needs it. The root is returned apart, and the
 * other folders are sorted into walk order.
 */
#include "ascmhl/directory_hashes.h"

#include <algorithm>
#include <map>
#include <set>

#include "ascmhl/mhl_generation.h"

namespace mt {

namespace {

// Files are kept by name within the folder, not by full path. Each sub-folder name appears once,
// because AddFolder links a folder into its parent only when it creates it.
struct Folder {
    std::vector<std::pair<std::string, Bytes>> files;  // name, digest
    std::vector<std::string> subfolders;               // names
};

bool ValidPath(const std::string& path) {
    size_t from = 0;
    // Every name between slashes must be non-empty and must not be "." or "..". So "", "/a", "a/"
    // and "a//b" are all rejected.
    while (true) {
        const size_t slash = path.find('/', from);
        // On the last name, slash is npos, so slash - from is huge and substr takes the rest of
        // the path.
        const std::string_view name = std::string_view(path).substr(from, slash - from);
        if (name.empty() || name == "." || name == "..") return false;
        if (slash == std::string::npos) return true;
        from = slash + 1;
    }
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "a/b/c" gives "a/b", and "c" gives "", which is the root.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder at path, made with the folders above it and linked into its parent when new.
void AddFolder(std::map<std::string, Folder>& folders, const std::string& path) {
    // Returning on a folder already known is what keeps it from being linked into its parent
    // twice.
    if (folders.count(path)) return;
    folders[path];
    // The root has no parent to link into.
    if (path.empty()) return;
    const std::string parent = ParentOf(path);
    AddFolder(folders, parent);
    folders[parent].subfolders.push_back(NameOf(path));
}

size_t Depth(const std::string& path) {
    // "" has depth 0, "a" has depth 1 and "a/b" has depth 2.
    return path.empty() ? 0 : 1 + std::count(path.begin(), path.end(), '/');
}

Bytes HashOfSorted(HashAlgorithm algorithm, std::vector<Bytes>& parts) {
    // Sorting makes the hash independent of the order in which files and folders were given.
    std::sort(parts.begin(), parts.end());
    ContentHasher hasher(algorithm);
    for (const Bytes& part : parts) hasher.Update(part);
    return hasher.Digest();
}

}  // namespace

FolderHashes ComputeFolderHashes(HashAlgorithm algorithm, const std::vector<HashedFile>& files,
                                 const std::vector<std::string>& emptyFolders) {
    FolderHashes result;
    if (!CanHashFolders(algorithm)) {
        result.error = std::string(AlgorithmName(algorithm)) + " makes no folder hashes";
        return result;
    }
    // The expected digest size is measured by hashing no bytes, so it always agrees with
    // ContentHasher::Digest: 8 bytes for xxh64 and 16 for xxh128.
    const size_t digestSize = ContentHasher::Of(algorithm, {}).size();
    std::map<std::string, Folder> folders;
    std::set<std::string> filePaths;
    // The root always exists, even with no files at all. Its hashes are then of no bytes.
    folders[""];
    for (const HashedFile& file : files) {
        if (!ValidPath(file.path)) {
            result.error = "\"" + file.path + "\" is no path in the folder";
            return result;
        }
        if (file.digest.size() != digestSize) {
            result.error = "the digest of " + file.path + " is not of " +
                           std::string(AlgorithmName(algorithm));
            return result;
        }
        if (!filePaths.insert(file.path).second) {
            result.error = file.path + " is given twice";
            return result;
        }
        const std::string parent = ParentOf(file.path);
        AddFolder(folders, parent);
        folders[parent].files.emplace_back(NameOf(file.path), file.digest);
    }
    for (const std::string& folder : emptyFolders) {
        if (!ValidPath(folder)) {
            result.error = "\"" + folder + "\" is no path in the folder";
            return result;
        }
        AddFolder(folders, folder);
    }
    // This catches a file path that equals any folder path, including parents made implicitly. For
    // example, files "a" and "a/b" make "a" both a file and a folder.
    for (const auto& [path, unused] : folders) {
        if (filePaths.count(path)) {
            result.error = path + " is given as a file and as a folder";
            return result;
        }
    }

    // Deepest first, so that every sub-folder is done before its parent.
    std::vector<std::string> order;
    for (const auto& [path, unused] : folders) order.push_back(path);
    // Only the depth order matters for correctness. The stable sort keeps the map's path order
    // among folders of the same depth.
    std::stable_sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) {
        return Depth(a) > Depth(b);
    });
    std::map<std::string, FolderHash> done;
    for (const std::string& path : order) {
        const Folder& folder = folders[path];
        std::vector<Bytes> contents, structures;
        for (const auto& [name, digest] : folder.files) {
            contents.push_back(digest);
            // A file's structure part is the hash of its name followed by its raw digest, for
            // example hash("clip.mov" + the 8 digest bytes).
            structures.push_back(ContentHasher::Of(algorithm, name + digest));
        }
        for (const std::string& name : folder.subfolders) {
            // A child of the root has its bare name as its path. Any other child is its parent's
            // path, then "/", then its name.
            const FolderHash& sub = done[path.empty() ? name : path + "/" + name];
            contents.push_back(sub.content);
            structures.push_back(ContentHasher::Of(algorithm, name + sub.structure));
        }
        FolderHash& hash = done[path];
        hash.path = path;
        hash.content = HashOfSorted(algorithm, contents);
        hash.structure = HashOfSorted(algorithm, structures);
    }
    // The root is copied out first, because only the other entries are moved into folders.
    result.root = done[""];
    for (auto& [path, hash] : done) {
        if (!path.empty()) result.folders.push_back(std::move(hash));
    }
    std::sort(
        result.folders.begin(), result.folders.end(),
        [](const FolderHash& a, const FolderHash& b) { return WalkOrderBefore(a.path, b.path); });
    return result;
}

}  // namespace mt
