/*
 * Builds both filters of a word search from the needles' words.
 */
#include "projects/bin_filters.h"

#include <cstring>

namespace mt {

WordFilters FiltersOf(std::span<const uint64_t> words) {
    WordFilters filters{BlockedBloomFilter(words.size() * 4), OneHashBloomFilter(words.size())};
    for (const uint64_t& word : words) {
        const char* bytes = reinterpret_cast<const char*>(&word);
        // The four overlapping grams start at bytes 0 to 3; memcpy reads them unaligned, in the
        // machine's byte order.
        for (size_t k = 0; k < 4; ++k) {
            uint32_t gram;
            std::memcpy(&gram, bytes + k, sizeof gram);
            filters.grams.Add(gram);
        }
        filters.wholes.Add(word);
    }
    return filters;
}

}  // namespace mt
