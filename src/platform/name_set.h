#pragma once
// A set of names looked up exactly, holding views of names kept elsewhere. One array of
// slots, so a look costs one or two places in memory where a set of nodes costs a node per
// name: the scan of a media folder asks it once for each of 100,000 entries.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace mt {

class NameSet {
public:
    // Makes room for about count names.
    void Reserve(size_t count);
    // The name must outlive the set (or its next Clear).
    void Insert(std::string_view name);
    bool Contains(std::string_view name) const;
    bool Empty() const { return count_ == 0; }
    size_t Size() const { return count_; }
    void Clear();
    void ForEach(const std::function<void(std::string_view)>& visit) const;

private:
    struct Slot {
        uint64_t hash = 0;
        const char* data = nullptr;  // null: an empty slot
        size_t size = 0;
    };
    size_t Find(std::string_view name, uint64_t hash) const;
    void Grow();

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

}  // namespace mt
