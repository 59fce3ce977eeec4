// Gathering the facts of a folder's files: the real file system's way (relative to the
// folder, on several threads) gives exactly what the portable way gives call by call, and
// what a reference asks of the disk; and the runner of parallel jobs ends cleanly.

#include "platform/folder_facts.h"

#include "platform/linux/attribute_free_files.h"
#include "platform/mac/apple_double.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "base/parallel_run.h"
#include "fixtures/mac_metadata_builders.h"
#include "fixtures/media_files.h"
#include "fixtures/temp_folder.h"
#include "platform/folder_item.h"
#include "platform/hooks.h"

namespace mt {
namespace {

using namespace fixtures;

// The last 12 bytes of a data fork, or nullopt for a fork shorter than that.
std::optional<Bytes> LastBytes(ReadableFile& data) {
    if (data.Length() < 12) return std::nullopt;
    Bytes end(12, '\0');
    end.resize(data.ReadAt(data.Length() - 12, end.data(), end.size()));
    return end;
}

// A folder with every kind of entry a scan meets, many times over, so that the real file
// system spreads the gather over its threads. Returns the names to ask about, in an order of
// their own, some of which name nothing.
std::vector<FactsRequest> FillFolder(const std::string& folder, bool attributes) {
    std::vector<FactsRequest> requests;
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        const std::string plain = "clip" + n + ".omf";
        WriteMediaFile(folder + "/" + plain, "Project" + n, 100 + 37 * i);
        const std::string side = "side" + n + ".aif";
        WriteMediaFile(folder + "/" + side, "Side" + n, 50 + i);
        WriteSidecar(folder + "/" + side, i % 2 ? "AIFF" : "", "mtwk",
                     i % 3 ? std::optional<Bytes>(Bytes(10 + i, 'r')) : std::nullopt);
        const std::string damaged = "damaged" + n + ".wav";
        WriteFileBytes(folder + "/" + damaged, i % 2 ? Bytes(3, 'x') : Bytes(300, '\xff'));
        const std::string noAppleDouble = "bad" + n + ".omf";
        WriteFileBytes(folder + "/" + noAppleDouble, Bytes(64, 'd'));
        WriteFileBytes(folder + "/" + SidecarName(noAppleDouble), "not an AppleDouble file");
        const std::string link = "link" + n + ".omf";
        std::filesystem::create_symlink(i % 2 ? plain : "nowhere", folder + "/" + link);
        const std::string vanished = "vanished" + n + ".omf";
        WriteFileBytes(folder + "/" + vanished, "soon gone");
        for (const auto& name : {plain, side, damaged, noAppleDouble, link, vanished}) {
            requests.push_back({name, i % 4 != 3});
        }
        requests.push_back({"never" + n + ".omf", true});
        if (attributes) {
            const std::string tagged = "tagged" + n + ".omf";
            WriteMediaFile(folder + "/" + tagged, "Tagged" + n, 70);
            SetFinderInfoAttribute(folder + "/" + tagged, i % 2 ? "ATmf" : "Sd2f");
            if (i % 3 == 0) SetResourceForkAttribute(folder + "/" + tagged, Bytes(i, 'f'));
            // An empty fork in an attribute still hides the sidecar's.
            if (i % 5 == 0) {
                SetResourceForkAttribute(folder + "/" + tagged, "");
                WriteSidecar(folder + "/" + tagged, "MooV", "mtwk", Bytes(99, 's'));
            }
            requests.push_back({tagged, true});
        }
    }
    MakeFolder(folder + "/folder.omf");
    MakeFolder(folder + "/" + SidecarName("withFolderSidecar.omf"));
    WriteMediaFile(folder + "/withFolderSidecar.omf", "F", 10);
    WriteMediaFile(folder + "/withLinkedSidecar.omf", "L", 10);
    std::filesystem::create_symlink("side1.aif",
                                    folder + "/" + SidecarName("withLinkedSidecar.omf"));
    ::mkfifo((folder + "/pipe.omf").c_str(), 0600);
    for (const char* name : {"folder.omf", "withFolderSidecar.omf", "withLinkedSidecar.omf",
                             "pipe.omf", "", ".", "..", "a/b", "clip1.omf/rsrc"}) {
        requests.push_back({name, true});
    }
    return requests;
}

void ExpectSameFacts(const FileFacts& a, const FileFacts& b) {
    EXPECT_EQ(a.exists, b.exists);
    EXPECT_EQ(a.isFolder, b.isFolder);
    EXPECT_EQ(a.isSymlink, b.isSymlink);
    EXPECT_EQ(a.dataLength, b.dataLength);
    EXPECT_EQ(a.resourceForkLength, b.resourceForkLength);
    EXPECT_EQ(a.created, b.created);
    EXPECT_EQ(a.macType, b.macType);
    EXPECT_EQ(a.metadataInAttributes, b.metadataInAttributes);
    EXPECT_EQ(a.metadataInSidecar, b.metadataInSidecar);
}

TEST(GatherFactsTest, InParallelTheSameAsCallByCallAndAsAReferenceAsks) {
    TempFolder temp;
    const std::string folder = MakeFolder(temp.Path("OMFI MediaFiles"));
    const bool attributes = SupportsUserAttributes(folder);
    const std::vector<FactsRequest> requests = FillFolder(folder, attributes);
    const std::vector<DirEntry> listing = RealFileSystem().List(folder);
    // Files that go between the listing and the gather.
    for (int i = 0; i < 40; ++i)
        std::filesystem::remove(folder + "/vanished" + std::to_string(i) + ".omf");

    FileSystemWrapper oneByOne(RealFileSystem());
    const auto parallel =
        RealFileSystem().folderFacts().Gather(folder, listing, requests, LastBytes);
    const auto reference = oneByOne.folderFacts().Gather(folder, listing, requests, LastBytes);
    ASSERT_EQ(parallel.size(), requests.size());
    ASSERT_EQ(reference.size(), requests.size());
    // Handed over as they are gathered instead: each once, with the same facts.
    for (FileSystem* fs : {&RealFileSystem(), static_cast<FileSystem*>(&oneByOne)}) {
        std::vector<GatheredFacts> handed(requests.size());
        std::vector<std::atomic<int>> times(requests.size());
        fs->folderFacts().GatherInto(folder, listing, requests, LastBytes,
                                     [&](size_t i, GatheredFacts&& facts) {
                                         ++times[i];
                                         handed[i] = std::move(facts);
                                     });
        for (size_t i = 0; i < requests.size(); ++i) {
            SCOPED_TRACE("handed over: entry " + requests[i].name);
            EXPECT_EQ(times[i].load(), 1);
            ExpectSameFacts(handed[i].facts, reference[i].facts);
            EXPECT_EQ(handed[i].read, reference[i].read);
        }
    }

    const FolderItem media = FolderItem::Volume(folder, RealFileSystem());
    int withSidecar = 0, withType = 0, withFork = 0, read = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE("entry " + requests[i].name);
        ExpectSameFacts(parallel[i].facts, reference[i].facts);
        EXPECT_EQ(parallel[i].read, reference[i].read);
        // What a reference to the entry asks of the disk, question by question.
        if (!IsPlainEntryName(requests[i].name)) {
            EXPECT_FALSE(parallel[i].facts.exists);
            continue;
        }
        const FolderItem item = media.Child(requests[i].name);
        const FileFacts& facts = parallel[i].facts;
        EXPECT_EQ(facts.exists, item.Exists());
        if (!facts.exists) continue;
        EXPECT_EQ(facts.dataLength, item.Length());
        EXPECT_EQ(facts.resourceForkLength, item.ResourceForkLength());
        EXPECT_EQ(facts.macType, item.MacType());
        EXPECT_EQ(facts.created, item.CreationDate());
        withSidecar += facts.metadataInSidecar;
        withType += !facts.macType.empty();
        withFork += facts.resourceForkLength > 0;
        read += parallel[i].read.has_value();
    }
    // The folder had what it was meant to have.
    EXPECT_GT(withSidecar, 40);
    EXPECT_GT(withType, 20);
    EXPECT_GT(withFork, 20);
    EXPECT_GT(read, 40);
}

// A rescan asks again only the files whose change time moved; every change to attributes
// moves it, so what came, changed or went since the last gather is seen, and a file put in
// the place of another (a new inode) too.
TEST(GatherFactsTest, ARescanSeesEveryChangeOfAttributesSinceTheLast) {
    TempFolder temp;
    const std::string folder = MakeFolder(temp.Path("OMFI MediaFiles"));
    if (!SupportsUserAttributes(folder)) GTEST_SKIP() << "no extended attributes here";
    std::vector<FactsRequest> requests;
    for (int i = 0; i < 100; ++i) {
        const std::string name = "take" + std::to_string(i) + ".omf";
        WriteMediaFile(folder + "/" + name, "P", 100);
        if (i == 5) SetResourceForkAttribute(folder + "/" + name, Bytes(50, 'f'));
        requests.push_back({name, false});
    }
    auto forkOf = [&](const std::string& name) {
        const auto gathered = RealFileSystem().folderFacts().Gather(
            folder, RealFileSystem().List(folder), requests, {});
        for (size_t i = 0; i < requests.size(); ++i) {
            if (requests[i].name == name) return gathered[i].facts.resourceForkLength;
        }
        return uint64_t(999);
    };
    EXPECT_EQ(forkOf("take1.omf"), 0u);
    EXPECT_EQ(forkOf("take5.omf"), 50u);

    SetResourceForkAttribute(folder + "/take1.omf", Bytes(70, 'g'));  // came
    SetResourceForkAttribute(folder + "/take5.omf", Bytes(20, 'h'));  // changed
    EXPECT_EQ(forkOf("take1.omf"), 70u);
    EXPECT_EQ(forkOf("take5.omf"), 20u);

    ::removexattr((folder + "/take1.omf").c_str(), "user.com.apple.ResourceFork");  // went
    EXPECT_EQ(forkOf("take1.omf"), 0u);

    // Another file under the same name, given its attribute before it took the name.
    WriteMediaFile(folder + "/new.omf", "P", 100);
    SetResourceForkAttribute(folder + "/new.omf", Bytes(33, 'n'));
    std::filesystem::rename(folder + "/new.omf", folder + "/take2.omf");
    EXPECT_EQ(forkOf("take2.omf"), 33u);
    EXPECT_EQ(forkOf("take3.omf"), 0u);
}

TEST(AttributeFreeFilesTest, RemembersStampsAndKeepsThoseAGatherDidNotLookAt) {
    AttributeFreeFiles memory;
    const AttributeFreeFiles::Folder folder{1, 2};
    EXPECT_EQ(memory.Of(folder), nullptr);
    memory.Remember(folder, {{10, 100, 5}, {11, 100, 6}, {0, 1, 1}});
    ASSERT_NE(memory.Of(folder), nullptr);
    EXPECT_TRUE(memory.Of(folder)->Has({10, 100, 5}));
    EXPECT_FALSE(memory.Of(folder)->Has({10, 100, 7})) << "another change time";
    EXPECT_FALSE(memory.Of(folder)->Has({12, 100, 5})) << "another inode";
    EXPECT_FALSE(memory.Of(folder)->Has({0, 1, 1})) << "inode 0 names no file";
    // The same stamps again, or none, keep the table as it is.
    const auto first = memory.Of(folder);
    memory.Remember(folder, {{10, 100, 5}, {11, 100, 6}, {0, 1, 1}});
    EXPECT_EQ(memory.Of(folder), first);
    memory.Remember(folder, {});
    memory.Remember(folder, {{0, 1, 1}});
    EXPECT_EQ(memory.Of(folder), first);
    // A gather of one file keeps what it did not look at, and takes the new stamp.
    memory.Remember(folder, {{11, 200, 0}});
    EXPECT_TRUE(memory.Of(folder)->Has({10, 100, 5}));
    EXPECT_TRUE(memory.Of(folder)->Has({11, 200, 0}));
    EXPECT_FALSE(memory.Of(folder)->Has({11, 100, 6}));
    EXPECT_EQ(memory.Of({1, 3}), nullptr) << "another folder";
}

TEST(GatherFactsTest, AFolderThatCannotBeOpenedHasNoFacts) {
    TempFolder temp;
    const std::vector<FactsRequest> requests(100, FactsRequest{"a.omf", true});
    const auto gathered =
        RealFileSystem().folderFacts().Gather(temp.Path("none"), {}, requests, LastBytes);
    ASSERT_EQ(gathered.size(), requests.size());
    for (const auto& g : gathered) EXPECT_FALSE(g.facts.exists);
}

TEST(GatherFactsTest, AReaderThatFailsEndsTheGatherWithItsFailure) {
    TempFolder temp;
    std::vector<FactsRequest> requests;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "clip" + std::to_string(i) + ".omf";
        WriteMediaFile(temp.Path(name), "P", 20);
        requests.push_back({name, true});
    }
    std::atomic<int> reads{0};
    auto failing = [&reads](ReadableFile&) -> std::optional<Bytes> {
        if (++reads == 50) throw std::runtime_error("no memory left");
        return Bytes();
    };
    EXPECT_THROW(RealFileSystem().folderFacts().Gather(temp.path(), {}, requests, failing),
                 std::runtime_error);
    EXPECT_LT(reads.load(), 200);
}

TEST(RunInParallelTest, RunsEveryJobOnceOnEveryThreadCount) {
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
        for (size_t count : {size_t(0), size_t(1), size_t(17), size_t(1000)}) {
            std::vector<std::atomic<int>> runs(count);
            RunInParallel(count, threads, [&runs](size_t i) { ++runs[i]; }, {});
            for (size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
        }
    }
}

TEST(RunInParallelTest, AFailureWhileWaitingStopsTheJobsAndIsThrownAfterTheThreadsEnd) {
    std::atomic<size_t> done{0};
    auto slowJob = [&done](size_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++done;
    };
    int waits = 0;
    auto waiting = [&waits] {
        if (++waits == 3) throw std::runtime_error("event loop gone");
    };
    EXPECT_THROW(RunInParallel(100000, 2, slowJob, waiting, std::chrono::milliseconds(1)),
                 std::runtime_error);
    EXPECT_LT(done.load(), size_t(100000));
    const size_t after = done.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(done.load(), after);  // no thread is left running
}

TEST(RunInParallelTest, TheCallerKeepsTheEventLoopTurningWhileItWaits) {
    std::atomic<int> waits{0};
    // The jobs last until the caller has waited three times, however a loaded machine
    // schedules the threads (or ten seconds, when the caller never does).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    RunInParallel(
        40, 2,
        [&](size_t) {
            while (waits < 3 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&waits] { ++waits; }, std::chrono::milliseconds(1));
    EXPECT_GT(waits, 2);
}

}  // namespace
}  // namespace mt
