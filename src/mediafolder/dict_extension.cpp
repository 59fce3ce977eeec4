/*
 * A dictionary keeps its entries in insertion order in a vector, and a case-ignoring hash map
 * points from each key to its position. Set and Lookup go through the map. Remove has to renumber
 * the map after erasing from the vector. List copies the values out and sorts them ignoring case.
 */
#include "mediafolder/dict_extension.h"

#include <algorithm>

#include "platform/hooks.h"

namespace mt {

void CaseInsensitiveDictionary::Set(const Bytes& key, const Bytes& value) {
    // Set for every record of a database: a key already there costs no copy of it.
    if (auto it = index_.find(std::string_view(key)); it != index_.end()) {
        // Only the value changes; the entry keeps its position and the key as first spelled.
        entries_[it->second].second = value;
        return;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(key, value);
}

const Bytes* CaseInsensitiveDictionary::Lookup(const Bytes& key) const {
    auto it = index_.find(std::string_view(key));
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

void CaseInsensitiveDictionary::Remove(const Bytes& key) {
    auto it = index_.find(std::string_view(key));
    if (it == index_.end()) return;
    const size_t at = it->second;
    index_.erase(it);
    // Erasing moves every later entry down by one, so each index above at is lowered. For example,
    // removing position 1 of 3 moves the entry at 2 to 1.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [name, index] : index_) {
        if (index > at) --index;
    }
}

void CaseInsensitiveDictionary::Clear() {
    entries_.clear();
    index_.clear();
}

namespace DictExtension {

std::vector<Bytes> List(const CaseInsensitiveDictionary& dictionary) {
    std::vector<Bytes> values;
    values.reserve(dictionary.Count());
    for (size_t i = 0; i < dictionary.Count(); ++i) {
        values.push_back(dictionary.ValueAt(i));
        YieldToEventLoop();
    }
    // The stable sort keeps values that are equal ignoring case in insertion order.
    std::stable_sort(values.begin(), values.end(),
                     [](const Bytes& a, const Bytes& b) { return CompareIgnoringCase(a, b) < 0; });
    return values;
}

}  // namespace DictExtension

}  // namespace mt
