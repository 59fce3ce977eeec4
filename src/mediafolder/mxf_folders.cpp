/*
 * Finds a volume's MXF media folders and orders them the way a person counts. NaturallyBefore
 * walks both names together, comparing each pair of digit runs as numbers and every other byte
 * after FoldAscii. FindMxfMediaFolders lists the MXF folder once and keeps the real subfolders
 * that pass IsMxfMediaFolderName. It sorts their names with NaturallyBefore and only then makes
 * the child items.
 */
#include "mediafolder/mxf_folders.h"

#include <algorithm>

#include "catalogue/media_folders.h"
#include "catalogue/media_names.h"

namespace mt {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool NaturallyBefore(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            // Leading zeros aside, the longer run of digits is the larger number.
            std::string_view x = a.substr(i, ei - i), y = b.substr(j, ej - j);
            while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
            while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
            // "9" against "10": the lengths are 1 and 2, so "9" comes first; "007" against "7"
            // strip to equal runs and the walk goes on.
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = ei;
            j = ej;
            continue;
        }
        const char ca = FoldAscii(a[i]), cb = FoldAscii(b[j]);
        // Compared unsigned, so bytes above 127 sort after ASCII.
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
        ++i;
        ++j;
    }
    // With the common part equal, the shorter rest comes first; equal rests fall back to raw
    // bytes, so names differing only by case or leading zeros still get an order, e.g. "file02"
    // before "file2".
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;
}

std::vector<FolderItem> FindMxfMediaFolders(const FolderItem& volume) {
    const FolderItem avid = volume.Child(Bytes(kAvidMediaFilesName));
    const FolderItem mxf = avid.Child(Bytes(kMxfFolderName));
    // A link in place of either folder is not followed, as no link inside a media folder is.
    if (!avid.IsFolder() || !mxf.IsFolder()) return {};
    std::vector<Bytes> names;
    for (const DirEntry& entry : volume.fileSystem().List(mxf.ShellPath())) {
        if (entry.isFolder && !entry.isSymlink && IsMxfMediaFolderName(entry.name)) {
            names.push_back(entry.name);
        }
    }
    std::sort(names.begin(), names.end(), NaturallyBefore);
    std::vector<FolderItem> folders;
    for (const Bytes& name : names) folders.push_back(mxf.Child(name));
    return folders;
}

}  // namespace mt
