// The search behind bins: many byte strings at once, in a file read piece by piece.

#include "projects/bin_search.h"

#include <gtest/gtest.h>

#include <mutex>
#include <random>
#include <thread>
#include <unordered_set>

#include "fixtures/database_builders.h"
#include "fixtures/media_files.h"
#include "fixtures/scoped_portable_bin_search.h"
#include "platform/binary_stream.h"

namespace mt {
namespace {

// A file in memory that counts how it is read.
class CountingFile : public ReadableFile {
public:
    explicit CountingFile(Bytes data) : data_(std::move(data)) {}
    uint64_t Length() const override { return data_.Length(); }
    size_t ReadAt(uint64_t position, char* buffer, size_t count) override {
        ++reads;
        largest = std::max(largest, count);
        return data_.ReadAt(position, buffer, count);
    }
    int reads = 0;
    size_t largest = 0;

private:
    MemoryFile data_;
};

TEST(FindEachTest, FindsWhatAPlainSearchFindsAcrossPieces) {
    const size_t w = kBinSearchWindow;
    Bytes content = fixtures::Payload(2 * w + w / 2, 3);
    struct Placed {
        size_t at;
        Bytes needle;
    };
    const std::vector<Placed> placed = {
        {0, fixtures::MobId(1)},                           // at the start
        {w - 4, fixtures::MobId(2)},                       // across the first boundary
        {w, fixtures::MobId(3)},                           // right after it
        {w - 1, "ab"},                                     // two bytes across it
        {2 * w - 10, Bytes("twenty bytes long..") + "!"},  // 20 bytes across the second
        {content.size() - 8, fixtures::MobId(4)},          // at the very end
        {w / 2, "z"},                                      // one byte
    };
    for (const auto& p : placed) content.replace(p.at, p.needle.size(), p.needle);
    // A needle longer than a piece, spanning the second boundary.
    const Bytes longer = content.substr(2 * w - w / 2, w + 100);

    std::vector<Bytes> needles;
    for (const auto& p : placed) needles.push_back(p.needle);
    needles.push_back(longer);
    needles.push_back(fixtures::MobId(5));                  // absent
    needles.push_back(fixtures::MobId(2));                  // twice
    needles.push_back("");                                  // never found
    needles.push_back(content.substr(w - 3, 8));            // some 8 bytes across a boundary
    needles.push_back(content.substr(w - 3, 7) + "\x01");   // their neighbour, likely absent
    needles.push_back(content.substr(content.size() - 3));  // the last bytes

    CountingFile file(content);
    int pieces = 0;
    const std::vector<bool> found = FindEach(file, needles, [&] { ++pieces; });

    ASSERT_EQ(found.size(), needles.size());
    for (size_t i = 0; i < needles.size(); ++i) {
        const bool plain = !needles[i].empty() && content.find(needles[i]) != Bytes::npos;
        EXPECT_EQ(found[i], plain) << "needle " << i;
    }
    EXPECT_EQ(pieces, 3);
    EXPECT_EQ(file.reads, 4) << "the three pieces, and the read that finds the end";
    EXPECT_LE(file.largest, w);
}

// Ids are looked at only at some positions of a piece, so every offset, near both ends of a
// piece and of the file, must still find them.
TEST(FindEachTest, FindsAnIdAtEveryOffset) {
    const size_t w = kBinSearchWindow;
    const size_t size = 2 * w + 37;
    std::vector<size_t> offsets;
    for (size_t at = 0; at < 24; ++at) offsets.push_back(at);
    for (size_t at = w - 12; at <= w + 12; ++at) offsets.push_back(at);
    for (size_t at = size - 8 - 11; at <= size - 8; ++at) offsets.push_back(at);
    for (size_t k = 0; k < offsets.size(); ++k) {
        Bytes content = fixtures::Payload(size, 5);
        const Bytes id = fixtures::MobId(static_cast<int>(100 + k));
        content.replace(offsets[k], id.size(), id);
        CountingFile file(content);
        const std::vector<bool> found = FindEach(file, {fixtures::MobId(7), id});
        EXPECT_EQ(found[1], true) << "id at " << offsets[k];
        EXPECT_EQ(found[0], content.find(fixtures::MobId(7)) != Bytes::npos);
    }
}

TEST(FindEachTest, StopsOnceEveryNeedleIsFound) {
    Bytes content = fixtures::Payload(5 * kBinSearchWindow, 4);
    content.replace(100, 8, fixtures::MobId(1));
    content.replace(5000, 3, "abc");
    CountingFile file(content);

    const std::vector<bool> found = FindEach(file, {fixtures::MobId(1), "abc", fixtures::MobId(1)});

    EXPECT_EQ(found, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(file.reads, 1);
}

// Many ids at every offset of a 32-byte block and around piece boundaries, on both the
// processor's fast path and the portable one, against a plain search.
TEST(FindEachTest, BothPathsFindWhatAPlainSearchFinds) {
    const size_t w = kBinSearchWindow;
    Bytes content = fixtures::Payload(3 * w + 777, 11);
    std::vector<Bytes> needles;
    for (size_t k = 0; k < 200; ++k) {
        const Bytes id = fixtures::MobId(static_cast<int>(1000 + k));
        needles.push_back(id);
        if (k % 3 == 2) continue;  // some are nowhere
        const size_t at = k < 100 ? 4096 + 41 * k : (k % 3 ? w : 2 * w) - 50 + k % 64;
        content.replace(at, id.size(), id);
    }
    needles.push_back(content.substr(w - 2, 8));  // a piece of the content across a boundary
    needles.push_back("Zq");                      // not 8 bytes long
    for (bool portable : {false, true}) {
        const fixtures::ScopedPortableBinSearch path(portable);
        CountingFile file(content);
        const std::vector<bool> found = FindEach(file, needles);
        for (size_t i = 0; i < needles.size(); ++i) {
            EXPECT_EQ(found[i], content.find(needles[i]) != Bytes::npos)
                << "needle " << i << (portable ? " on the portable path" : "");
        }
    }
}

// As many ids as a large catalogue gives, among them the id of eight zero bytes (which the
// search's table of ids cannot hold like the others) and ids given twice, in a bin with and
// without eight zero bytes in a row.
TEST(FindEachTest, ManyIdsAtOnceAreFoundAsAPlainSearchFindsThem) {
    const size_t w = kBinSearchWindow;
    const Bytes zeros(8, '\0');
    for (bool zerosInBin : {false, true}) {
        Bytes content = fixtures::Payload(3 * w + 5, 17);
        for (size_t at = 0; at + 8 <= content.size(); ++at) {
            if (content.compare(at, 8, zeros) == 0) content[at] = 'z';
        }
        std::vector<Bytes> needles;
        for (int k = 0; k < 20000; ++k) {
            needles.push_back(fixtures::MobId(70000 + k));
            if (k % 7 == 0) content.replace((k * 61) % (content.size() - 8), 8, needles.back());
        }
        if (zerosInBin) content.replace(w - 4, 8, zeros);
        needles.insert(needles.begin() + 5000, zeros);
        needles.push_back(needles[3]);
        needles.push_back(zeros);
        std::unordered_set<Bytes> windows;
        for (size_t at = 0; at + 8 <= content.size(); ++at) windows.insert(content.substr(at, 8));

        for (bool portable : {false, true}) {
            const fixtures::ScopedPortableBinSearch path(portable);
            CountingFile file(content);
            const std::vector<bool> found = FindEach(file, needles);
            for (size_t i = 0; i < needles.size(); ++i) {
                ASSERT_EQ(found[i], windows.count(needles[i]) > 0)
                    << "needle " << i << (zerosInBin ? " with" : " without") << " zeros in the bin"
                    << (portable ? " on the portable path" : "");
            }
        }
    }
}

// A file of many pieces is searched on several threads: still each byte read once, the
// pieces one after the other, and the caller's hook on the caller's thread.
TEST(FindEachTest, ALargeFileSearchedOnThreadsReadsEachByteOnceInOrder) {
    class OrderedFile : public ReadableFile {
    public:
        explicit OrderedFile(Bytes data) : data_(std::move(data)) {}
        uint64_t Length() const override { return data_.Length(); }
        size_t ReadAt(uint64_t position, char* buffer, size_t count) override {
            std::lock_guard<std::mutex> lock(mutex_);
            inOrder = inOrder && position == next;
            const size_t got = data_.ReadAt(position, buffer, count);
            next = position + got;
            bytes += got;
            return got;
        }
        bool inOrder = true;
        uint64_t next = 0;
        uint64_t bytes = 0;

    private:
        std::mutex mutex_;
        MemoryFile data_;
    };
    const size_t w = kBinSearchWindow;
    Bytes content = fixtures::Payload(20 * w + 5, 13);
    std::vector<Bytes> needles;
    for (int k = 0; k < 40; ++k) {
        needles.push_back(fixtures::MobId(500 + k));
        if (k % 4 != 3) content.replace((k % 20) * w + w - 3 - k % 7, 8, needles.back());
    }
    OrderedFile file(content);
    const std::thread::id caller = std::this_thread::get_id();
    bool hookElsewhere = false;

    const std::vector<bool> found =
        FindEach(file, needles, [&] { hookElsewhere |= std::this_thread::get_id() != caller; });

    for (size_t i = 0; i < needles.size(); ++i) {
        EXPECT_EQ(found[i], content.find(needles[i]) != Bytes::npos) << "needle " << i;
    }
    EXPECT_TRUE(file.inOrder);
    EXPECT_EQ(file.bytes, content.size());
    EXPECT_FALSE(hookElsewhere);
}

// A test that stops inside a scope must leave the fast path on for the tests after it.
TEST(FindEachTest, APathChosenForATestEndsWithItsScope) {
    const bool before = bin_search_testing::PortableOnly();
    {
        const fixtures::ScopedPortableBinSearch outer(true);
        {
            const fixtures::ScopedPortableBinSearch inner(false);
            EXPECT_FALSE(bin_search_testing::PortableOnly());
        }
        EXPECT_TRUE(bin_search_testing::PortableOnly());
    }
    EXPECT_EQ(bin_search_testing::PortableOnly(), before);
}

TEST(FindEachTest, NothingToFindReadsNothing) {
    CountingFile file(fixtures::Payload(1000));
    EXPECT_EQ(FindEach(file, {}), std::vector<bool>{});
    EXPECT_EQ(FindEach(file, {"", ""}), (std::vector<bool>{false, false}));
    EXPECT_EQ(file.reads, 0);
}

}  // namespace
}  // namespace mt
