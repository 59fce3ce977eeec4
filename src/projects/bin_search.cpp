#include "projects/bin_search.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "base/parallel_run.h"
#include "base/spin_then_block_mutex.h"
#include "projects/bin_filters.h"
#include "projects/bin_search_testing.h"

namespace mt {

namespace {

constexpr size_t kWordSize = 8;
constexpr size_t kGramSize = 4;
// Below this many pieces the file is searched on the calling thread: threads would cost more
// than they save, and a small bin is read strictly piece after piece. 8 (1 MB): 2 and 32
// measured within noise of it on bins of 256 KB to 4 MB with 10,000 ids, where numbering the
// ids takes most of the 0.5 to 1.3 ms.
constexpr uint64_t kPiecesForThreads = 8;
// From this many ids on, their filters are made on a thread of their own. 16,384: made so,
// 65,536 ids took 2.6 ms against 4.0 ms and 16,384 took 0.7 against 1.1 ms (1 MB bin); at
// 4,096 both ways measured within noise (0.34 to 0.39 ms).
constexpr size_t kWordsForThread = 16384;

std::atomic<bool> portableOnly{false};  // for tests: bin_search_testing.h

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
#ifdef MT_BLOCKED_BLOOM_AVX2
        if (HasAvx2()) i = ScanAvx2(p, size, passed, missing);
#endif
        // Four positions at a time, one branch for all of them.
        for (; i + 4 * kGramSize <= size; i += 4 * kGramSize) {
            const bool any =
                grams_.MayContain(LoadGram(p + i)) | grams_.MayContain(LoadGram(p + i + 4)) |
                grams_.MayContain(LoadGram(p + i + 8)) | grams_.MayContain(LoadGram(p + i + 12));
            if (any) {
                for (size_t j = i; j < i + 4 * kGramSize; j += kGramSize) {
                    if (grams_.MayContain(LoadGram(p + j))) Pass(p, size, j, passed, missing);
                }
            }
        }
        for (; i + kGramSize <= size; i += kGramSize) {
            if (grams_.MayContain(LoadGram(p + i))) Pass(p, size, i, passed, missing);
        }
        Confirm(p, size, passed, missing);
    }

    // Whether the word of this number (WordIndex) occurs.
    bool Found(uint32_t number) const {
        return (found_[number / 64].load(std::memory_order_relaxed) >> (number % 64)) & 1;
    }

private:
    // Positions whose gram passed, confirmed a batch at a time: the lookups of a batch are
    // under way together, where one by one each would wait for memory in turn. 64: 16, 32 and
    // 128 measured within 5% of it on the bin case (100,000 ids, 50 MB), the runs' own spread.
    static constexpr size_t kBatch = 64;
    struct Passed {
        size_t at[kBatch];
        size_t count = 0;
    };

    void Pass(const char* p, size_t size, size_t at, Passed& passed, std::atomic<size_t>& missing) {
        assert(passed.count < kBatch);
        passed.at[passed.count++] = at;
        if (passed.count == kBatch) Confirm(p, size, passed, missing);
    }

#ifdef MT_BLOCKED_BLOOM_AVX2
    static bool HasAvx2() {
        static const bool has = __builtin_cpu_supports("avx2");
        return has && !portableOnly.load(std::memory_order_relaxed);
    }

    // The same looks as the plain loop, eight positions at once; gives where it stopped. The
    // rare blocks with a hit are noted without a branch and gone through afterwards: a branch
    // per block would be mispredicted at each of them.
    __attribute__((target("avx2"))) size_t ScanAvx2(const char* p, size_t size, Passed& passed,
                                                    std::atomic<size_t>& missing) {
        // Each hit block as its offset times 256 plus the mask of its eight positions, for
        // kBlocks blocks at a time. 256: 64 measured 1 to 7% slower on the bin case, 1024
        // within 3%.
        constexpr size_t kBlocks = 256;
        uint64_t hits[kBlocks];
        size_t i = 0;
        while (i + 32 <= size) {
            const size_t end = std::min(size - size % 32, i + 32 * kBlocks);
            size_t count = 0;
            for (; i < end; i += 32) {
                const unsigned mask = grams_.MayContainEight(p + i);
                assert(count < kBlocks);
                hits[count] = (uint64_t(i) << 8) | mask;
                count += mask != 0;
            }
            assert(count <= kBlocks);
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
        assert(passed.count <= kBatch);
        for (size_t n = 0; n < passed.count; ++n) {
            const size_t at = passed.at[n];
            for (size_t k = 0; k < 4 && k <= at; ++k) {
                const size_t start = at - k;
                if (start + kWordSize > size) continue;
                assert(count < 4 * kBatch);
                candidates[count] = LoadWord(p + start);
                wholes_.Prefetch(candidates[count++]);
            }
        }
        passed.count = 0;
        size_t kept = 0;
        for (size_t n = 0; n < count; ++n) {
            if (!wholes_.MayContain(candidates[n])) continue;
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
    BlockedBloomFilter grams_;
    OneHashBloomFilter wholes_;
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

// The file read once from its start, piece after piece, by whichever thread asks next, one
// thread at a time. Each piece comes after the last bytes of the one before, which the reader
// keeps, so every byte is read once.
class PieceReader {
public:
    // head: the file's first bytes, read already; the first piece holds them.
    PieceReader(ReadableFile& file, size_t overlap, std::string_view head)
        : file_(file),
          carry_(overlap, '\0'),
          head_(head.substr(0, kBinSearchWindow)),
          position_(head_.size()) {}

    // Fills buffer (room for kBinSearchWindow + overlap) with the next piece after the kept
    // bytes; its size, or 0 at the end (or at the first read that gives nothing).
    size_t Next(char* buffer) {
        std::lock_guard<SpinThenBlockMutex> turn(turn_);
        if (ended_) return 0;
        assert(kept_ <= carry_.size());
        std::memcpy(buffer, carry_.data(), kept_);
        size_t had = kept_;
        if (!head_.empty()) {
            std::memcpy(buffer + had, head_.data(), head_.size());
            had += head_.size();
        }
        const size_t got = file_.ReadAt(position_, buffer + had, kBinSearchWindow - head_.size());
        if (got == 0 && had == kept_) {
            ended_ = true;
            return 0;
        }
        head_ = {};
        assert(got <= kBinSearchWindow);
        position_ += got;
        const size_t size = had + got;
        kept_ = std::min(carry_.size(), size);
        std::memcpy(carry_.data(), buffer + size - kept_, kept_);
        return size;
    }

private:
    // A turn is as short as one read of a piece from the page cache: the next reader waits for
    // it awake.
    SpinThenBlockMutex turn_;
    ReadableFile& file_;
    Bytes carry_;
    std::string_view head_;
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
                                  const std::function<void()>& afterPiece, std::string_view head) {
    NeedleSet set(needles);
    PieceReader reader(file, set.Overlap(), head);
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

namespace bin_search_testing {
bool PortableOnly() { return portableOnly.load(); }
void SetPortableOnly(bool portable) { portableOnly = portable; }
}  // namespace bin_search_testing

}  // namespace mt
