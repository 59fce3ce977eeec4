#include "projects/bin_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>

namespace mt {

namespace {

constexpr size_t kWordSize = 8;
constexpr size_t kGramSize = 4;
constexpr uint32_t kGramMultiplier = 0x9E3779B1u;
constexpr uint64_t kWordMultiplier = 0x9E3779B97F4A7C15ull;

uint64_t LoadWord(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

uint32_t LoadGram(const char* p) {
    uint32_t gram;
    std::memcpy(&gram, p, sizeof gram);
    return gram;
}

int Log2AtLeast(size_t n) {
    int bits = 0;
    while ((size_t(1) << bits) < n) ++bits;
    return bits;
}

// A set of bits addressed by the top bits of a hash.
class BitFilter {
public:
    BitFilter(size_t members, int bitsPerMember) {
        const int bits =
            std::clamp(Log2AtLeast(std::max<size_t>(members, 1) * bitsPerMember), 12, 26);
        shift_ = 64 - bits;
        words_.assign((size_t(1) << bits) / 64, 0);
    }
    void Add(uint64_t hash) {
        words_[(hash >> shift_) >> 6] |= uint64_t(1) << ((hash >> shift_) & 63);
    }
    bool Has(uint64_t hash) const {
        return (words_[(hash >> shift_) >> 6] >> ((hash >> shift_) & 63)) & 1;
    }

private:
    int shift_ = 0;
    std::vector<uint64_t> words_;
};

uint64_t GramHash(uint32_t gram) { return static_cast<uint64_t>(gram * kGramMultiplier) << 32; }
uint64_t WordHash(uint64_t word) { return word * kWordMultiplier; }

// Needles of 8 bytes (the mob ids of media databases). An occurrence at any position holds,
// at the next position that is a multiple of 4, 4 of its bytes starting at its byte 0, 1, 2
// or 3: so only every fourth position of a piece is looked at, against a filter of those
// four grams of every needle; the rare position that passes has its four possible starts
// checked against a filter of whole needles, then the sorted needles themselves.
class WordSearch {
public:
    explicit WordSearch(std::vector<uint64_t> sortedWords)
        : words_(std::move(sortedWords)),
          found_(words_.size(), false),
          grams_(words_.size() * 4, 64),
          wholes_(words_.size(), 32) {
        for (uint64_t word : words_) {
            const char* bytes = reinterpret_cast<const char*>(&word);
            for (size_t k = 0; k + kGramSize <= kWordSize && k < 4; ++k) {
                grams_.Add(GramHash(LoadGram(bytes + k)));
            }
            wholes_.Add(WordHash(word));
        }
    }

    // Marks the needles that occur in data; missing counts those still unfound.
    void Scan(std::string_view data, size_t& missing) {
        if (data.size() < kWordSize || words_.empty()) return;
        const char* p = data.data();
        const size_t size = data.size();
        size_t i = 0;
        // Four positions at a time, one branch for all of them.
        for (; i + 4 * kGramSize <= size; i += 4 * kGramSize) {
            const bool any = grams_.Has(GramHash(LoadGram(p + i))) |
                             grams_.Has(GramHash(LoadGram(p + i + 4))) |
                             grams_.Has(GramHash(LoadGram(p + i + 8))) |
                             grams_.Has(GramHash(LoadGram(p + i + 12)));
            if (any) {
                for (size_t j = i; j < i + 4 * kGramSize; j += kGramSize)
                    Candidates(p, size, j, missing);
            }
        }
        for (; i + kGramSize <= size; i += kGramSize) Candidates(p, size, i, missing);
    }

    bool Found(uint64_t word) const {
        auto it = std::lower_bound(words_.begin(), words_.end(), word);
        return it != words_.end() && *it == word &&
               found_[static_cast<size_t>(it - words_.begin())];
    }

private:
    void Candidates(const char* p, size_t size, size_t at, size_t& missing) {
        if (!grams_.Has(GramHash(LoadGram(p + at)))) return;
        for (size_t k = 0; k < 4 && k <= at; ++k) {
            const size_t start = at - k;
            if (start + kWordSize > size) continue;
            const uint64_t word = LoadWord(p + start);
            if (!wholes_.Has(WordHash(word))) continue;
            auto it = std::lower_bound(words_.begin(), words_.end(), word);
            if (it == words_.end() || *it != word) continue;
            const size_t index = static_cast<size_t>(it - words_.begin());
            if (!found_[index]) {
                found_[index] = true;
                --missing;
            }
        }
    }

    std::vector<uint64_t> words_;
    std::vector<bool> found_;
    BitFilter grams_;
    BitFilter wholes_;
};

}  // namespace

std::vector<bool> FindEach(ReadableFile& file, const std::vector<Bytes>& needles,
                           const std::function<void()>& afterPiece) {
    const std::vector<std::string_view> views(needles.begin(), needles.end());
    return FindEachInPlace(file, views, afterPiece);
}

std::vector<bool> FindEachInPlace(ReadableFile& file, std::span<const std::string_view> needles,
                                  const std::function<void()>& afterPiece) {
    // The needles of 8 bytes, each once, sorted; the others looked for one by one.
    std::vector<uint64_t> words;
    std::vector<std::string_view> others;
    size_t longest = 0;
    for (std::string_view needle : needles) {
        if (needle.empty()) continue;
        longest = std::max(longest, needle.size());
        if (needle.size() == kWordSize) {
            words.push_back(LoadWord(needle.data()));
        } else {
            others.push_back(needle);
        }
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    std::vector<bool> otherFound(others.size(), false);
    size_t missing = words.size() + others.size();
    WordSearch search(std::move(words));

    const size_t overlap = longest > 0 ? longest - 1 : 0;
    Bytes buffer(kBinSearchWindow + overlap, '\0');
    size_t kept = 0;
    uint64_t position = 0;
    while (missing > 0) {
        const size_t got = file.ReadAt(position, buffer.data() + kept, kBinSearchWindow);
        if (got == 0) break;
        position += got;
        const std::string_view piece(buffer.data(), kept + got);
        search.Scan(piece, missing);
        for (size_t k = 0; k < others.size(); ++k) {
            if (!otherFound[k] && piece.find(others[k]) != std::string_view::npos) {
                otherFound[k] = true;
                --missing;
            }
        }
        kept = std::min(overlap, piece.size());
        std::memmove(buffer.data(), buffer.data() + piece.size() - kept, kept);
        if (afterPiece) afterPiece();
    }

    std::vector<bool> result(needles.size(), false);
    for (size_t i = 0; i < needles.size(); ++i) {
        const std::string_view needle = needles[i];
        if (needle.empty()) continue;
        if (needle.size() == kWordSize) {
            result[i] = search.Found(LoadWord(needle.data()));
        } else {
            auto it = std::lower_bound(others.begin(), others.end(), needle);
            result[i] = otherFound[static_cast<size_t>(it - others.begin())];
        }
    }
    return result;
}

}  // namespace mt
