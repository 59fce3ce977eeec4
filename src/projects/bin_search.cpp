#include "projects/bin_search.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "base/fetch_soon.h"
#include "base/parallel_run.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MT_BIN_SEARCH_AVX2 1
#endif

namespace mt {

namespace {

constexpr size_t kWordSize = 8;
constexpr size_t kGramSize = 4;
constexpr uint32_t kIndexMultiplier = 0x9E3779B1u;
constexpr uint32_t kBitsMultiplier = 0x85EBCA77u;
constexpr uint64_t kWordMultiplier = 0x9E3779B97F4A7C15ull;
// Below this many pieces the file is searched on the calling thread: threads would cost more
// than they save, and a small bin is read strictly piece after piece.
constexpr uint64_t kPiecesForThreads = 8;
// From this many ids on, their filters are made on a thread of their own.
constexpr size_t kWordsForThread = 16384;

std::atomic<bool> portableOnly{false};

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

// The 4-byte pieces of the ids, as a filter that is asked at every fourth byte of a bin:
// 32-bit words, each gram setting three bits of one word, so that one look answers. At most
// 1 MB, so that it stays in a core's cache; a few in a thousand grams not in it pass.
class GramFilter {
public:
    explicit GramFilter(size_t grams) {
        const int bits = std::clamp(Log2AtLeast(std::max<size_t>(grams, 1) * 32), 10, 23);
        shift_ = 32 - (bits - 5);
        words_.assign(size_t(1) << (bits - 5), 0);
    }
    void Add(uint32_t gram) { words_[Index(gram)] |= Bits(gram); }
    bool Has(uint32_t gram) const {
        const uint32_t bits = Bits(gram);
        return (words_[Index(gram)] & bits) == bits;
    }
    const uint32_t* words() const { return words_.data(); }
    int shift() const { return shift_; }

    static uint32_t Bits(uint32_t gram) {
        const uint32_t h = gram * kBitsMultiplier;
        return (uint32_t(1) << (h >> 27)) | (uint32_t(1) << ((h >> 22) & 31)) |
               (uint32_t(1) << ((h >> 17) & 31));
    }

private:
    uint32_t Index(uint32_t gram) const { return (gram * kIndexMultiplier) >> shift_; }

    int shift_ = 0;
    std::vector<uint32_t> words_;
};

// A set of whole ids as single bits, for the rare position that passes the gram filter.
class WordFilter {
public:
    explicit WordFilter(size_t members) {
        const int bits = std::clamp(Log2AtLeast(std::max<size_t>(members, 1) * 32), 12, 26);
        shift_ = 64 - bits;
        words_.assign((size_t(1) << bits) / 64, 0);
    }
    void Add(uint64_t word) {
        const uint64_t h = (word * kWordMultiplier) >> shift_;
        words_[h >> 6] |= uint64_t(1) << (h & 63);
    }
    bool Has(uint64_t word) const {
        const uint64_t h = (word * kWordMultiplier) >> shift_;
        return (words_[h >> 6] >> (h & 63)) & 1;
    }
    void Prefetch(uint64_t word) const {
        FetchSoon(&words_[((word * kWordMultiplier) >> shift_) >> 6]);
    }

private:
    int shift_ = 0;
    std::vector<uint64_t> words_;
};

// The distinct needles of 8 bytes in a table of the words themselves, found by open
// addressing. A needle's number is its slot, so that one look finds the word and its number
// together. The word 0, which marks a free slot, has the slot after the table.
class WordIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    explicit WordIndex(size_t most) {
        // At most four slots in five taken: a look rarely goes on past one cache line.
        const int bits = std::max(4, Log2AtLeast(std::max<size_t>(most, 1) * 5 / 4 + 1));
        shift_ = 64 - bits;
        mask_ = (size_t(1) << bits) - 1;
        slots_.assign(mask_ + 2, 0);
    }
    // The number of word, given it now when it is new.
    uint32_t Add(uint64_t word) {
        if (word == 0) {
            count_ += !hasZero_;
            hasZero_ = true;
            return ZeroSlot();
        }
        for (size_t slot = Slot(word);; slot = NextSlot(slot)) {
            if (slots_[slot] == word) return static_cast<uint32_t>(slot);
            if (slots_[slot] == 0) {
                slots_[slot] = word;
                ++count_;
                return static_cast<uint32_t>(slot);
            }
        }
    }
    uint32_t Find(uint64_t word) const {
        if (word == 0) return hasZero_ ? ZeroSlot() : kNone;
        for (size_t slot = Slot(word);; slot = NextSlot(slot)) {
            if (slots_[slot] == word) return static_cast<uint32_t>(slot);
            if (slots_[slot] == 0) return kNone;
        }
    }
    void Prefetch(uint64_t word) const { FetchSoon(&slots_[Slot(word)]); }
    // How many distinct words there are, and the bound of their numbers.
    size_t count() const { return count_; }
    size_t numbers() const { return slots_.size(); }

private:
    size_t Slot(uint64_t word) const {
        return static_cast<size_t>((word * kWordMultiplier) >> shift_);
    }
    size_t NextSlot(size_t slot) const { return (slot + 1) & mask_; }
    uint32_t ZeroSlot() const { return static_cast<uint32_t>(mask_ + 1); }

    int shift_ = 0;
    size_t mask_ = 0;
    std::vector<uint64_t> slots_;
    size_t count_ = 0;
    bool hasZero_ = false;
};

// The filters of a WordSearch, made from the words of the needles so that they can be made
// on another thread while the index of the same words is.
struct WordFilters {
    GramFilter grams;
    WordFilter wholes;
};

WordFilters FiltersOf(std::span<const uint64_t> words) {
    WordFilters filters{GramFilter(words.size() * 4), WordFilter(words.size())};
    for (const uint64_t& word : words) {
        const char* bytes = reinterpret_cast<const char*>(&word);
        for (size_t k = 0; k < 4; ++k) filters.grams.Add(LoadGram(bytes + k));
        filters.wholes.Add(word);
    }
    return filters;
}

// Needles of 8 bytes (the mob ids of media databases). An occurrence at any position holds,
// at the next position that is a multiple of 4, 4 of its bytes starting at its byte 0, 1, 2
// or 3: so only every fourth position of a piece is looked at, against a filter of those
// four grams of every needle; the rare position that passes has its four possible starts
// checked against a filter of whole needles, then the needles themselves. Scan may run on
// several threads at once.
class WordSearch {
public:
    WordSearch(WordIndex index, WordFilters filters)
        : index_(std::move(index)),
          found_(std::make_unique<std::atomic<uint64_t>[]>((index_.numbers() + 63) / 64)),
          grams_(std::move(filters.grams)),
          wholes_(std::move(filters.wholes)) {}

    // Marks the needles that occur in data; missing counts those still unfound.
    void Scan(std::string_view data, std::atomic<size_t>& missing) {
        if (data.size() < kWordSize || index_.count() == 0) return;
        const char* p = data.data();
        const size_t size = data.size();
        Passed passed;
        size_t i = 0;
#ifdef MT_BIN_SEARCH_AVX2
        if (HasAvx2()) i = ScanAvx2(p, size, passed, missing);
#endif
        // Four positions at a time, one branch for all of them.
        for (; i + 4 * kGramSize <= size; i += 4 * kGramSize) {
            const bool any = grams_.Has(LoadGram(p + i)) | grams_.Has(LoadGram(p + i + 4)) |
                             grams_.Has(LoadGram(p + i + 8)) | grams_.Has(LoadGram(p + i + 12));
            if (any) {
                for (size_t j = i; j < i + 4 * kGramSize; j += kGramSize) {
                    if (grams_.Has(LoadGram(p + j))) Pass(p, size, j, passed, missing);
                }
            }
        }
        for (; i + kGramSize <= size; i += kGramSize) {
            if (grams_.Has(LoadGram(p + i))) Pass(p, size, i, passed, missing);
        }
        Confirm(p, size, passed, missing);
    }

    // Whether the word of this number (WordIndex) occurs.
    bool Found(uint32_t number) const {
        return (found_[number / 64].load(std::memory_order_relaxed) >> (number % 64)) & 1;
    }

private:
    // Positions whose gram passed, confirmed a batch at a time: the lookups of a batch are
    // under way together, where one by one each would wait for memory in turn.
    static constexpr size_t kBatch = 64;
    struct Passed {
        size_t at[kBatch];
        size_t count = 0;
    };

    void Pass(const char* p, size_t size, size_t at, Passed& passed, std::atomic<size_t>& missing) {
        passed.at[passed.count++] = at;
        if (passed.count == kBatch) Confirm(p, size, passed, missing);
    }

#ifdef MT_BIN_SEARCH_AVX2
    static bool HasAvx2() {
        static const bool has = __builtin_cpu_supports("avx2");
        return has && !portableOnly.load(std::memory_order_relaxed);
    }

    // The same looks as the plain loop, eight positions at once; gives where it stopped. The
    // rare blocks with a hit are noted without a branch and gone through afterwards: a branch
    // per block would be mispredicted at each of them.
    __attribute__((target("avx2"))) size_t ScanAvx2(const char* p, size_t size, Passed& passed,
                                                    std::atomic<size_t>& missing) {
        const __m256i indexMultiplier = _mm256_set1_epi32(static_cast<int>(kIndexMultiplier));
        const __m256i bitsMultiplier = _mm256_set1_epi32(static_cast<int>(kBitsMultiplier));
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i low5 = _mm256_set1_epi32(31);
        const __m128i shift = _mm_cvtsi32_si128(grams_.shift());
        const int* words = reinterpret_cast<const int*>(grams_.words());
        // Each hit block as its offset times 256 plus the mask of its eight positions.
        constexpr size_t kBlocks = 256;
        uint64_t hits[kBlocks];
        size_t i = 0;
        while (i + 32 <= size) {
            const size_t end = std::min(size - size % 32, i + 32 * kBlocks);
            size_t count = 0;
            for (; i < end; i += 32) {
                const __m256i grams = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
                const __m256i index =
                    _mm256_srl_epi32(_mm256_mullo_epi32(grams, indexMultiplier), shift);
                const __m256i h = _mm256_mullo_epi32(grams, bitsMultiplier);
                const __m256i bits = _mm256_or_si256(
                    _mm256_or_si256(
                        _mm256_sllv_epi32(one, _mm256_srli_epi32(h, 27)),
                        _mm256_sllv_epi32(one, _mm256_and_si256(_mm256_srli_epi32(h, 22), low5))),
                    _mm256_sllv_epi32(one, _mm256_and_si256(_mm256_srli_epi32(h, 17), low5)));
                const __m256i word = _mm256_i32gather_epi32(words, index, 4);
                const __m256i hit = _mm256_cmpeq_epi32(_mm256_and_si256(word, bits), bits);
                const unsigned mask =
                    static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(hit)));
                hits[count] = (uint64_t(i) << 8) | mask;
                count += mask != 0;
            }
            for (size_t n = 0; n < count; ++n) {
                const size_t block = static_cast<size_t>(hits[n] >> 8);
                for (unsigned mask = hits[n] & 0xFF; mask != 0; mask &= mask - 1) {
                    const unsigned lane = static_cast<unsigned>(__builtin_ctz(mask));
                    Pass(p, size, block + lane * kGramSize, passed, missing);
                }
            }
        }
        return i;
    }
#endif

    // Checks the four places where a needle holding the gram at each passed position can
    // start: all against the filter of whole needles, the few that pass against the index.
    void Confirm(const char* p, size_t size, Passed& passed, std::atomic<size_t>& missing) {
        uint64_t candidates[4 * kBatch];
        size_t count = 0;
        for (size_t n = 0; n < passed.count; ++n) {
            const size_t at = passed.at[n];
            for (size_t k = 0; k < 4 && k <= at; ++k) {
                const size_t start = at - k;
                if (start + kWordSize > size) continue;
                candidates[count] = LoadWord(p + start);
                wholes_.Prefetch(candidates[count++]);
            }
        }
        passed.count = 0;
        size_t kept = 0;
        for (size_t n = 0; n < count; ++n) {
            if (!wholes_.Has(candidates[n])) continue;
            index_.Prefetch(candidates[n]);
            candidates[kept++] = candidates[n];
        }
        for (size_t n = 0; n < kept; ++n) {
            const uint32_t number = index_.Find(candidates[n]);
            if (number == WordIndex::kNone) continue;
            std::atomic<uint64_t>& found = found_[number / 64];
            const uint64_t bit = uint64_t(1) << (number % 64);
            if (!(found.load(std::memory_order_relaxed) & bit) &&
                !(found.fetch_or(bit, std::memory_order_relaxed) & bit)) {
                missing.fetch_sub(1, std::memory_order_relaxed);
            }
        }
    }

    WordIndex index_;
    std::unique_ptr<std::atomic<uint64_t>[]> found_;  // a bit for each number
    GramFilter grams_;
    WordFilter wholes_;
};

// What a search looks for: the needles of 8 bytes in one WordSearch, the others one by one.
class NeedleSet {
public:
    explicit NeedleSet(std::span<const std::string_view> needles)
        : wordOf_(needles.size(), WordIndex::kNone) {
        // The needles of 8 bytes as words side by side, read once from wherever they lie.
        std::vector<uint64_t> words;
        words.reserve(needles.size());
        for (std::string_view needle : needles) {
            if (needle.empty()) continue;
            longest_ = std::max(longest_, needle.size());
            if (needle.size() == kWordSize) {
                words.push_back(LoadWord(needle.data()));
            } else {
                others_.push_back(needle);
            }
        }
        // Many words have their filters made on another thread while they are numbered here.
        auto makeFilters = [&words] { return FiltersOf(words); };
        auto filters =
            words.size() >= kWordsForThread ? MadeMeanwhile(makeFilters) : MadeNow(makeFilters);
        WordIndex index(words.size());
        for (size_t i = 0, next = 0; i < needles.size(); ++i) {
            if (needles[i].size() == kWordSize) wordOf_[i] = index.Add(words[next++]);
        }
        std::sort(others_.begin(), others_.end());
        others_.erase(std::unique(others_.begin(), others_.end()), others_.end());
        otherFound_ = std::make_unique<std::atomic<bool>[]>(others_.size());
        missing_ = index.count() + others_.size();
        words_ = std::make_unique<WordSearch>(std::move(index), filters.get());
    }

    // Marks what occurs in piece. May run on several threads at once.
    void Scan(std::string_view piece) {
        words_->Scan(piece, missing_);
        for (size_t k = 0; k < others_.size(); ++k) {
            if (!otherFound_[k].load(std::memory_order_relaxed) &&
                piece.find(others_[k]) != std::string_view::npos &&
                !otherFound_[k].exchange(true, std::memory_order_relaxed)) {
                missing_.fetch_sub(1, std::memory_order_relaxed);
            }
        }
    }

    bool AllFound() const { return missing_.load(std::memory_order_relaxed) == 0; }
    // The bytes a piece keeps of the one before, so that no occurrence across two is missed.
    size_t Overlap() const { return longest_ > 0 ? longest_ - 1 : 0; }

    // Whether needles[i], of those the set was made of, occurs.
    bool Found(std::span<const std::string_view> needles, size_t i) const {
        const std::string_view needle = needles[i];
        if (needle.empty()) return false;
        if (wordOf_[i] != WordIndex::kNone) return words_->Found(wordOf_[i]);
        auto it = std::lower_bound(others_.begin(), others_.end(), needle);
        return otherFound_[static_cast<size_t>(it - others_.begin())].load(
            std::memory_order_relaxed);
    }

private:
    std::vector<uint32_t> wordOf_;  // the number of each needle of 8 bytes (WordIndex)
    size_t longest_ = 0;
    std::vector<std::string_view> others_;
    std::unique_ptr<std::atomic<bool>[]> otherFound_;
    std::atomic<size_t> missing_{0};
    std::unique_ptr<WordSearch> words_;
};

// A lock for a turn as short as one read of a piece: the next reader waits for it awake,
// since being woken from sleep takes longer than the read. Should the turn last (a slow disk,
// or the reader was put aside), the waiter sleeps until it ends.
class ShortTurns {
public:
    void lock() {
        for (int looks = 0; looks < kLooksAwake; ++looks) {
            if (mutex_.try_lock()) return;
            PauseBriefly();
        }
        mutex_.lock();
    }
    void unlock() { mutex_.unlock(); }

private:
    static constexpr int kLooksAwake = 4096;

    // The processor's hint that this is a wait, where it is known here (x86 with GCC or Clang).
    static void PauseBriefly() {
#ifdef MT_BIN_SEARCH_AVX2
        _mm_pause();
#endif
    }

    std::mutex mutex_;
};

// The file read once from its start, piece after piece, by whichever thread asks next, one
// thread at a time. Each piece comes after the last bytes of the one before, which the reader
// keeps, so every byte is read once.
class PieceReader {
public:
    PieceReader(ReadableFile& file, size_t overlap) : file_(file), carry_(overlap, '\0') {}

    // Fills buffer (room for kBinSearchWindow + overlap) with the next piece after the kept
    // bytes; its size, or 0 at the end (or at the first read that gives nothing).
    size_t Next(char* buffer) {
        std::lock_guard<ShortTurns> turn(turns_);
        if (ended_) return 0;
        std::memcpy(buffer, carry_.data(), kept_);
        const size_t got = file_.ReadAt(position_, buffer + kept_, kBinSearchWindow);
        if (got == 0) {
            ended_ = true;
            return 0;
        }
        position_ += got;
        const size_t size = kept_ + got;
        kept_ = std::min(carry_.size(), size);
        std::memcpy(carry_.data(), buffer + size - kept_, kept_);
        return size;
    }

private:
    ShortTurns turns_;
    ReadableFile& file_;
    Bytes carry_;
    size_t kept_ = 0;
    uint64_t position_ = 0;
    bool ended_ = false;
};

}  // namespace

std::vector<bool> FindEach(ReadableFile& file, const std::vector<Bytes>& needles,
                           const std::function<void()>& afterPiece) {
    const std::vector<std::string_view> views(needles.begin(), needles.end());
    return FindEachInPlace(file, views, afterPiece);
}

std::vector<bool> FindEachInPlace(ReadableFile& file, std::span<const std::string_view> needles,
                                  const std::function<void()>& afterPiece) {
    NeedleSet set(needles);
    PieceReader reader(file, set.Overlap());
    const size_t bufferSize = kBinSearchWindow + set.Overlap();
    auto searchPieces = [&](const std::atomic<bool>* stop, bool eachPiece) {
        Bytes buffer(bufferSize, '\0');
        while (!set.AllFound() && !(stop && stop->load(std::memory_order_relaxed))) {
            const size_t size = reader.Next(buffer.data());
            if (size == 0) break;
            set.Scan(std::string_view(buffer.data(), size));
            if (eachPiece && afterPiece) afterPiece();
        }
    };
    if (!set.AllFound()) {
        const uint64_t pieces = file.Length() / kBinSearchWindow;
        const unsigned cores = CoresForWork();
        if (pieces < kPiecesForThreads || cores < 2) {
            searchPieces(nullptr, true);
        } else {
            // A large bin on every core: each thread reads the next piece in turn and searches
            // it while another reads; the calling thread keeps the event loop turning.
            RunOnThreads(
                cores, [&](const std::atomic<bool>& stop) { searchPieces(&stop, false); },
                afterPiece);
        }
    }

    std::vector<bool> result(needles.size(), false);
    for (size_t i = 0; i < needles.size(); ++i) result[i] = set.Found(needles, i);
    return result;
}

void UsePortableBinSearch(bool portable) { portableOnly = portable; }

}  // namespace mt
