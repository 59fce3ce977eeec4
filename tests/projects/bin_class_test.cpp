// Which media files a bin uses, its status line, and copying them.

#include "projects/bin_class.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "fixtures/database_builders.h"
#include "fixtures/fake_window.h"
#include "fixtures/fault_injecting_file_system.h"
#include "fixtures/media_files.h"
#include "fixtures/realdata.h"
#include "fixtures/temp_folder.h"
#include "fixtures/tree_snapshot.h"
#include "fixtures/volume_builder.h"
#include "fixtures/worker_log.h"
#include "mediafolder/tarnwicker.h"
#include "projects/bin_search.h"

namespace mt {
namespace {

using namespace fixtures;

MediaFilePtr WithId(const Bytes& premob) {
    auto media = std::make_shared<MediaFile>();
    media->premob = premob;
    return media;
}

// The bin's file is the item at path seen through fs, so a test can hand in a counting or faulting
// file system and watch each open and read its searches make.
std::shared_ptr<BinClass> BinAt(const std::string& path, FileSystem& fs) {
    auto bin = std::make_shared<BinClass>();
    bin->file = FolderItem::OnItsVolume(path, fs);
    return bin;
}

// Builds a media file whose only set field is premob, the bytes the bin is searched for; the tests
// pass an empty premob for a file with no id.
TEST(BinUsedTest, IdAnywhereInTheBinMeansUsed) {
    TempFolder temp;
    const std::string path = temp.Path("Scene 12.avb");
    WriteBin(path, {MobId(1), MobId(2)});
    // An id that only appears split across two places is not used.
    Bytes split = MobId(3);
    {
        Bytes bytes = *ReadFileBytes(path);
        // The id's first four bytes and its last four are both in the file, with "gap" between
        // them, so only a match of the whole id in one unbroken run of bytes counts.
        bytes += split.substr(0, 4) + "gap" + split.substr(4);
        WriteFileBytes(path, bytes);
    }
    auto bin = BinAt(path, RealFileSystem());

    EXPECT_TRUE(bin->Used(*WithId(MobId(1))));
    EXPECT_TRUE(bin->Used(*WithId(MobId(2))));
    EXPECT_FALSE(bin->Used(*WithId(MobId(3))));
    EXPECT_FALSE(bin->Used(*WithId(MobId(4))));
    // Byte for byte: the same letters in another case are another id.
    WriteBin(temp.Path("case.avb"), {Bytes("abcdefgh")});
    auto caseBin = BinAt(temp.Path("case.avb"), RealFileSystem());
    EXPECT_TRUE(caseBin->Used(*WithId("abcdefgh")));
    EXPECT_FALSE(caseBin->Used(*WithId("ABCDEFGH")));
    // A file without an id (found by the folder scan) is used by no bin.
    EXPECT_FALSE(bin->Used(*WithId("")));
}

TEST(BinUsedTest, AddKeepsOnlyUsedFilesInOrder) {
    TempFolder temp;
    WriteBin(temp.Path("b.avb"), {MobId(3), MobId(1)});
    auto bin = BinAt(temp.Path("b.avb"), RealFileSystem());
    // Id 1 appears twice as two separate files, beside an id-less file and id 2, which the bin
    // lacks; the result keeps both id-1 entries and follows this list's order, not the bin's order
    // of id 3 before id 1.
    MediaFileList files = {WithId(MobId(1)), WithId(MobId(2)), WithId(""), WithId(MobId(3)),
                           WithId(MobId(1))};

    bin->AddMediaFiles(files);
    // Adding an empty list afterwards must neither clear nor change what the first call kept.
    bin->AddMediaFiles({});

    EXPECT_EQ(bin->MediaFiles, (MediaFileList{files[0], files[3], files[4]}));
}

TEST(BinUsedTest, EmptyOrMissingBinIsOpenedOncePerSearchAndUsesNone) {
    TempFolder temp;
    WriteFileBytes(temp.Path("empty.avb"), "");
    for (const char* name : {"empty.avb", "missing.avb"}) {
        SCOPED_TRACE(name);
        FaultInjectingFileSystem fs(RealFileSystem());
        auto bin = BinAt(temp.Path(name), fs);
        bin->AddMediaFiles({WithId(MobId(1)), WithId(MobId(2)), WithId(MobId(3))});
        EXPECT_TRUE(bin->MediaFiles.empty());
        // Three ids, one open: a search opens the bin once for all the ids it is given, and a
        // missing file counts as one attempted open that leaves nothing added.
        EXPECT_EQ(fs.CountCalls("OpenRead", temp.Path(name)), 1);
        // Files without ids need no look at the bin at all.
        bin->AddMediaFiles({WithId(""), WithId("")});
        EXPECT_EQ(fs.CountCalls("OpenRead", temp.Path(name)), 1);
    }
}

TEST(BinUsedTest, EachSearchReadsTheBinOnceInPieces) {
    TempFolder temp;
    const std::string path = temp.Path("b.avb");
    std::vector<Bytes> ids;
    for (uint32_t i = 1; i <= 2000; ++i) ids.push_back(MobId(i));
    // Far more than one piece, the last id near the end.
    Bytes content = BuildBin({ids.begin(), ids.end() - 1}, 5);
    // With BuildBin's bytes in front, this filler puts the final id past the third window
    // boundary, just before the four bytes of "tail" that end the file.
    content += Payload(3 * kBinSearchWindow + 12345, 9) + ids.back() + "tail";
    WriteFileBytes(path, content);
    FaultInjectingFileSystem fs(RealFileSystem());
    auto bin = BinAt(path, fs);
    MediaFileList files;
    for (const Bytes& id : ids) files.push_back(WithId(id));
    files.push_back(WithId(MobId(999999)));  // used by no bin

    bin->AddMediaFiles(files);

    // Every id but the absent last one is kept, in the order given, the one near the end of the
    // file included.
    EXPECT_EQ(bin->MediaFiles, MediaFileList(files.begin(), files.end() - 1));
    EXPECT_EQ(fs.CountCalls("OpenRead", path), 1);
    // Each byte once: what two pieces share is kept, not read again.
    EXPECT_EQ(fs.bytesRead(), content.size());
    for (const auto& call : fs.calls()) {
        if (call.op == "Read") {
            EXPECT_LE(call.size, kBinSearchWindow);
        }
    }

    // Nothing is kept between searches: a bin edited on disk is searched as it is now.
    WriteBin(path, {MobId(5000)});
    EXPECT_FALSE(bin->Used(*WithId(MobId(1))));
    EXPECT_TRUE(bin->Used(*WithId(MobId(5000))));
}

// A file that says it is far larger than memory, as a disk image chosen by mistake would:
// its bytes are made up on the way, and it ends early, as if cut short.
class HugeFileSystem : public FileSystemWrapper {
public:
    // 6 << 30 is 6,442,450,944 bytes, what Length reports; only the first 12 << 20, 12,582,912
    // bytes, can be read, and from there ReadAt returns 0.
    static constexpr uint64_t kClaimed = uint64_t(6) << 30;
    static constexpr uint64_t kGiven = 12 << 20;
    HugeFileSystem(FileSystem& target, std::string path, Bytes id, uint64_t idAt)
        : FileSystemWrapper(target), path_(std::move(path)), id_(std::move(id)), idAt_(idAt) {}

    std::unique_ptr<ReadableFile> OpenRead(const std::string& p, FileError* e) override {
        if (p != path_) return target_.OpenRead(p, e);
        return std::make_unique<Huge>(*this);
    }
    // Largest count any ReadAt on the huge file was asked for, kept so the test can check that
    // reads stay within one window.
    size_t largestRead = 0;

private:
    class Huge : public ReadableFile {
    public:
        explicit Huge(HugeFileSystem& fs) : fs_(fs) {}
        uint64_t Length() const override { return kClaimed; }
        // Fills the read with 'x', then writes in whichever bytes of id_ fall inside [position,
        // position + n), so the id appears at idAt_ even when two reads each cover part of it: a
        // read ending at idAt_ + 3 gets its first three bytes, the next read the rest.
        size_t ReadAt(uint64_t position, char* buffer, size_t count) override {
            fs_.largestRead = std::max(fs_.largestRead, count);
            if (position >= kGiven) return 0;
            // n is count cut to what is left before kGiven; the min is taken in 64 bits, so the
            // cast back to size_t never exceeds count.
            const size_t n = static_cast<size_t>(std::min<uint64_t>(count, kGiven - position));
            std::memset(buffer, 'x', n);
            for (size_t k = 0; k < fs_.id_.size(); ++k) {
                const uint64_t at = fs_.idAt_ + k;
                if (at >= position && at < position + n) buffer[at - position] = fs_.id_[k];
            }
            return n;
        }

    private:
        // A reference, not an owner: each file OpenRead returns must not outlive the
        // HugeFileSystem that made it.
        HugeFileSystem& fs_;
    };
    std::string path_;
    Bytes id_;
    uint64_t idAt_;
};

TEST(BinUsedTest, HugeFileChosenAsBinIsSearchedInBoundedPieces) {
    TempFolder temp;
    const std::string path = temp.Path("Disk Image.avb");
    WriteFileBytes(path, "stand-in");
    // The id straddles the boundary of two pieces.
    HugeFileSystem fs(RealFileSystem(), path, MobId(7), 5 * kBinSearchWindow - 3);
    auto bin = BinAt(path, fs);

    // Id 6 is absent; id 7, three bytes before the end of the fifth window, is expected to be read
    // back and kept.
    bin->AddMediaFiles({WithId(MobId(6)), WithId(MobId(7))});

    ASSERT_EQ(bin->MediaFiles.size(), 1u);
    EXPECT_EQ(bin->MediaFiles[0]->premob, MobId(7));
    EXPECT_LE(fs.largestRead, kBinSearchWindow);
    EXPECT_TRUE(bin->Used(*WithId(MobId(7))));
}

TEST(BinUsedTest, ManySearchesGiveWhatAPlainSearchGives) {
    TempFolder temp;
    std::vector<Bytes> ids;
    for (uint32_t i = 1; i <= 300; i += 2) ids.push_back(MobId(i));
    // Known bytes at the very start and end of the file, so queries can hit offset 0 and the last
    // eight bytes exactly.
    const Bytes first = "\x01\x02\x03\x04\x05\x06\x07\x08";
    const Bytes last = "\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff";
    const Bytes content = first + BuildBin(ids, 3) + last;
    const std::string path = temp.Path("big.avb");
    WriteFileBytes(path, content);
    auto bin = BinAt(path, RealFileSystem());

    std::vector<Bytes> queries = {first, last, content.substr(1, 8),
                                  content.substr(content.size() - 9, 8)};
    // The bin holds only odd ids below 300, so MobId(0), the even ids and 301 are expected absent.
    for (uint32_t i = 0; i <= 301; ++i) queries.push_back(MobId(i));  // half of them absent
    // Every 8 bytes of the bin at some offsets, and their neighbours changed by one bit.
    for (size_t at = 0; at + 8 <= content.size(); at += 53) {
        Bytes window = content.substr(at, 8);
        queries.push_back(window);
        // Flipping the lowest bit of the last byte gives a query one bit away from bytes that are
        // present; it is expected found only if those changed bytes also occur somewhere in
        // content.
        window[7] = static_cast<char>(window[7] ^ 0x01);
        queries.push_back(window);
    }
    // Ids of other lengths.
    queries.push_back(first.substr(0, 3));
    // Lengths 3, 12, 20, 21 and 5; the last is the file's final four bytes plus "x", which would
    // run past the end of the file there.
    queries.push_back(first + last.substr(0, 4));
    queries.push_back(content.substr(100, 20));
    queries.push_back(content.substr(100, 20) + "x");
    queries.push_back(last.substr(4) + "x");
    // Over 64 queries, so one bin is searched well over 64 times in each pass below.
    ASSERT_GT(queries.size(), 64u);

    for (const Bytes& q : queries) {
        const bool plain = content.find(q) != Bytes::npos;
        EXPECT_EQ(bin->Used(*WithId(q)), plain) << "query at " << &q - queries.data();
    }
    // And once more, all answered from what was built on the way.
    for (const Bytes& q : queries) EXPECT_EQ(bin->Used(*WithId(q)), content.find(q) != Bytes::npos);
}

TEST(BinUsedTest, TinyBinSearchedOftenStaysCorrect) {
    TempFolder temp;
    // Five bytes, shorter than an eight-byte query: "abcdefgh" shares its first five bytes with
    // the file yet must not match, while "bcd" must, on every one of the 40 repeats.
    WriteFileBytes(temp.Path("tiny.avb"), "abcde");
    auto bin = BinAt(temp.Path("tiny.avb"), RealFileSystem());
    for (int i = 0; i < 40; ++i) {
        EXPECT_FALSE(bin->Used(*WithId("abcdefgh")));
        EXPECT_TRUE(bin->Used(*WithId("bcd")));
    }
}

TEST(BinUsedTest, RealBinsAreSearchedLikeAnyBytes) {
    MT_REQUIRE_REALDATA();
    for (const char* name : {"avb/linear01.avb", "avb/test_file_01.avb"}) {
        SCOPED_TRACE(name);
        const Bytes content = *ReadFileBytes(RealDataPath(name));
        auto bin = BinAt(RealDataPath(name), RealFileSystem());
        std::vector<Bytes> queries;
        for (uint32_t i = 0; i < 30; ++i) queries.push_back(MobId(i));
        // About 23 eight-byte queries spread through each real bin, plus its last eight bytes;
        // answers are checked against a plain find on the same bytes, so nothing about the bin's
        // format matters.
        for (size_t at = 0; at + 8 <= content.size(); at += content.size() / 23) {
            queries.push_back(content.substr(at, 8));
        }
        queries.push_back(content.substr(content.size() - 8));
        for (const Bytes& q : queries) {
            EXPECT_EQ(bin->Used(*WithId(q)), content.find(q) != Bytes::npos);
        }
    }
}

TEST(BinStatusTest, NameCountAndSize) {
    TempFolder temp;
    // Three media files; the bin written below holds the ids of only A and C.
    TestVolume volume = BuildOmfiVolume(
        temp.path(), "Media", {{"A.mxf", "Spot30"}, {"B.mxf", "Spot30"}, {"C.mxf", "Spot30"}});
    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);
    folder.ReadDatabase();
    const std::string path = temp.Path("Scene 12.avb");
    WriteBin(path, {volume.mobIds[0], volume.mobIds[2]});

    auto unused = BinAt(temp.Path("Scene 12.avb"), RealFileSystem());
    EXPECT_EQ(unused->Name(), "Scene 12.avb");
    // Before any search the bin has no files, and its status ends in "-" where a size would go.
    EXPECT_EQ(unused->DumpStatus(), "Scene 12.avb - 0 Files -");
    EXPECT_EQ(BinClass().Name(), "");

    auto bin = BinAt(path, RealFileSystem());
    bin->AddMediaFiles(folder.GetFilesForProject(""));
    const double size = static_cast<double>(std::filesystem::file_size(volume.MediaPath("A.mxf")) +
                                            std::filesystem::file_size(volume.MediaPath("C.mxf")));
    // size is the byte total of A.mxf and C.mxf on disk, the two files the bin uses; the status
    // line shows it through Worker::MegaString, and GetSize returns it unformatted.
    EXPECT_EQ(bin->DumpStatus(), "Scene 12.avb - 2 Files " + Worker::MegaString(size));
    EXPECT_EQ(bin->GetSize(), size);

    // Counted as the folder's last read saw them, until it looks again.
    std::filesystem::remove(volume.MediaPath("C.mxf"));
    // C.mxf is gone from disk, yet the count still includes it: GetCount follows what the folder
    // last read, and only RefreshFacts makes it drop to 1.
    EXPECT_EQ(bin->GetCount(), 2);
    folder.RefreshFacts();
    EXPECT_EQ(bin->GetCount(), 1);
}

TEST(CopyBinTest, CopiesWhatIsNotThereAndReportsWhatIs) {
    TempFolder temp;
    HookRecorder hooks;
    // Four files; the target already holds B.mxf and D.mxf with other contents, which must be left
    // as they are.
    TestVolume volume = BuildOmfiVolume(
        temp.path(), "Media",
        {{"A.mxf", "Spot30"}, {"B.mxf", "Trailer"}, {"C.mxf", "Spot30"}, {"D.mxf", "Spot30"}});
    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);
    folder.ReadDatabase();
    WriteBin(temp.Path("Scene 12.avb"), volume.mobIds);
    auto bin = BinAt(temp.Path("Scene 12.avb"), RealFileSystem());
    bin->AddMediaFiles(folder.GetFilesForProject(""));
    ASSERT_EQ(bin->MediaFiles.size(), 4u);
    const std::string target = MakeFolder(temp.Path("Target"));
    WriteFileBytes(target + "/B.mxf", "mine");
    WriteFileBytes(target + "/D.mxf", "mine too");
    FakeProgressBar bar;
    bin->progress = &bar;
    SteppingTicks ticks;

    bin->CopyBin(FolderItem::OnItsVolume(target, RealFileSystem()));

    EXPECT_EQ(Checksum(target + "/A.mxf"), Checksum(volume.MediaPath("A.mxf")));
    EXPECT_EQ(Checksum(target + "/C.mxf"), Checksum(volume.MediaPath("C.mxf")));
    EXPECT_EQ(ReadFileBytes(target + "/B.mxf"), "mine");
    EXPECT_EQ(ReadFileBytes(target + "/D.mxf"), "mine too");
    EXPECT_EQ(ListCopies(target), (std::vector<std::string>{"A.mxf", "B.mxf", "C.mxf", "D.mxf"}));
    const std::vector<std::string> lines = WithoutDoneLines(bin->loglines);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(WithoutStamp(lines[0]), " Copy Bin Scene 12.avb");
    // An existing file is logged under its source path, not the target's, once per such file, in
    // the order of the bin's files.
    EXPECT_EQ(lines[1], "File exists already on destination " + volume.MediaPath("B.mxf"));
    EXPECT_EQ(lines[2], "File exists already on destination " + volume.MediaPath("D.mxf"));
    EXPECT_EQ(WithoutStamp(lines[3]), " end ");
    EXPECT_EQ(bin->logstring.substr(bin->logstring.size() - 6), " end \n");
    // The existing files raise a single summary message through the hooks, not one per file.
    EXPECT_EQ(hooks.messages, std::vector<std::string>{"There were some errors. See the log tab."});
    // Progress steps by a quarter per file of four, skipped files included, ending at 100 before
    // the bar is hidden.
    EXPECT_EQ(bar.values, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_FALSE(bar.visible);
    EXPECT_FALSE(bin->moved);
}

TEST(CopyBinTest, LongFileYieldsBetweenItsPieces) {
    TempFolder temp;
    HookRecorder hooks;
    TestVolume volume = BuildOmfiVolume(temp.path(), "Media",
                                        {{"Short.mxf", "Spot30"}, {"Long.mxf", "Spot30", 5 << 20}});
    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);
    folder.ReadDatabase();
    WriteBin(temp.Path("b.avb"), volume.mobIds);
    auto bin = BinAt(temp.Path("b.avb"), RealFileSystem());
    bin->AddMediaFiles(folder.MediaFiles);
    ASSERT_EQ(bin->MediaFiles.size(), 2u);
    const std::string target = temp.Path("Target");
    int yieldsDuringTheLongCopy = 0;
    // Counts yields made after Short.mxf is in place and while Long.mxf is not yet present at the
    // target.
    CurrentHooks().yield = [&] {
        if (PathExists(target + "/Short.mxf") && !PathExists(target + "/Long.mxf"))
            ++yieldsDuringTheLongCopy;
    };
    FakeProgressBar bar;
    bin->progress = &bar;
    SteppingTicks ticks;

    bin->CopyBin(FolderItem::OnItsVolume(target, RealFileSystem()));

    EXPECT_GE(yieldsDuringTheLongCopy, 4);
    // The first file, then each of the five pieces of the second (a little over 5 MB).
    EXPECT_EQ(bar.values, (std::vector<int>{50, 59, 69, 79, 89, 99, 100}));
    EXPECT_TRUE(hooks.messages.empty());
}

TEST(CopyBinTest, CopyingAgainChangesNothing) {
    TempFolder temp;
    HookRecorder hooks;
    TestVolume volume = BuildOmfiVolume(temp.path(), "Media", {{"A.mxf", "Spot30"}});
    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);
    folder.ReadDatabase();
    WriteBin(temp.Path("b.avb"), volume.mobIds);
    auto bin = BinAt(temp.Path("b.avb"), RealFileSystem());
    bin->AddMediaFiles(folder.MediaFiles);
    const std::string target = temp.Path("Target");

    bin->CopyBin(FolderItem::OnItsVolume(target, RealFileSystem()));
    EXPECT_TRUE(hooks.messages.empty());
    EXPECT_EQ(WithoutDoneLines(bin->loglines).size(), 2u);
    const TreeSnapshot once = SnapshotTree(temp.path());

    bin->CopyBin(FolderItem::OnItsVolume(target, RealFileSystem()));
    // The second run writes nothing: the snapshot of the whole temp folder, source and target
    // alike, is unchanged.
    EXPECT_EQ(SnapshotTree(temp.path()), once);
    // Three lines, not five: loglines starts afresh on each CopyBin and now holds the opening
    // line, one existing-file line and the end line; that existing file also raises one message.
    EXPECT_EQ(WithoutDoneLines(bin->loglines).size(), 3u);
    EXPECT_EQ(hooks.messages.size(), 1u);
}

}  // namespace
}  // namespace mt
