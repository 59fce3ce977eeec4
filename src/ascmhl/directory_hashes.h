#pragma once
// The content and structure hashes of every folder of a tree, made from its files' digests
// as the ASC MHL examples make them.
//
// content of a folder: the hash of its children's raw digests (a file's digest, a
// sub-folder's content digest), sorted bytewise (which is the order of their hex texts),
// and concatenated.
// structure of a folder: the hash of the concatenated, likewise sorted, hashes of each
// child's name (UTF-8) followed by its raw digest (a sub-folder's structure digest).

#include <optional>
#include <string>
#include <vector>

#include "ascmhl/content_hasher.h"
#include "platform/text.h"

namespace mt {

// A file of the tree: its path from the root ("/" between names) and its raw digest.
struct HashedFile {
    std::string path;
    Bytes digest;
};

// The raw content and structure digests of one folder; path "" is the root.
struct FolderHash {
    std::string path;
    Bytes content;
    Bytes structure;
};

struct FolderHashes {
    std::vector<FolderHash> folders;  // every folder below the root, in walk order
    FolderHash root;
    std::string error;  // empty unless the input cannot be a tree; nothing else is set then
};

// The hashes of the root and of every folder that holds a file, and of each of emptyFolders
// (paths of folders with nothing in them that counts, which are children of their parent all
// the same: the hash of no bytes). algorithm must CanHashFolders, every digest must be of
// it. A path given twice, as a file and a folder, with an empty name, "." or "..", is an
// error.
FolderHashes ComputeFolderHashes(HashAlgorithm algorithm, const std::vector<HashedFile>& files,
                                 const std::vector<std::string>& emptyFolders = {});

}  // namespace mt
