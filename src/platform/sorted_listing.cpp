/*
 * Collects a folder's entries into one key array and one shared name buffer, then sorts the keys
 * and rebuilds them as DirEntry values in byte order of name. Add appends to both arrays. Take
 * sorts, copies the entries out and empties both arrays, so the listing can be filled again.
 */
#include "platform/sorted_listing.h"

#include <algorithm>
#include <stdexcept>

namespace mt {

namespace {
// Bytes from..from+7 of name as one number, the first byte highest; missing bytes count 0.
uint64_t Packed(std::string_view name, size_t from) {
    uint64_t packed = 0;
    for (size_t i = from; i < from + 8; ++i) {
        // Each byte is shifted in from the right, so byte from ends up in the top 8 bits and
        // comparing two results as numbers matches comparing their bytes as unsigned; "ab" at 0
        // gives 0x6162000000000000.
        packed = (packed << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    }
    return packed;
}
}  // namespace

void SortedListing::Reserve(size_t entries) {
    keys_.reserve(entries);
    names_.reserve(entries * 16);
}

void SortedListing::Add(std::string_view name, bool isFolder, bool isSymlink, bool isSpecial) {
    // at and length are uint32_t, so neither one name nor the end of the buffer may pass
    // UINT32_MAX.
    if (name.size() > UINT32_MAX || names_.size() + name.size() > UINT32_MAX) {
        throw std::length_error("SortedListing: more names than it can hold");
    }
    Key key;
    key.high = Packed(name, 0);
    key.low = Packed(name, 8);
    key.at = static_cast<uint32_t>(names_.size());
    key.length = static_cast<uint32_t>(name.size());
    key.isFolder = isFolder;
    key.isSymlink = isSymlink;
    key.isSpecial = isSpecial;
    keys_.push_back(key);
    names_.insert(names_.end(), name.begin(), name.end());
}

void SortedListing::SortKeys() {
    std::sort(keys_.begin(), keys_.end(), [this](const Key& a, const Key& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        // Names alike in their first 16 bytes are longer, and compared whole.
        return std::string_view(names_.data() + a.at, a.length) <
               std::string_view(names_.data() + b.at, b.length);
    });
}

std::vector<DirEntry> SortedListing::Take() {
    SortKeys();
    std::vector<DirEntry> entries;
    entries.reserve(keys_.size());
    for (const Key& key : keys_) {
        DirEntry& entry = entries.emplace_back();
        entry.name.assign(names_.data() + key.at, key.length);
        entry.isFolder = key.isFolder;
        entry.isSymlink = key.isSymlink;
        entry.isSpecial = key.isSpecial;
    }
    // clear keeps both vectors' capacity for the next listing.
    keys_.clear();
    names_.clear();
    return entries;
}

}  // namespace mt
