// Faults inside the application's own gather (the Linux one: relative to the folder, on every
// core): a file that cannot be opened, whose data cannot be read, or whose attributes cannot
// be listed. The catalogue must show what the one-by-one way shows under the same fault, and a
// later scan without the fault must see the file whole again.

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/database_builders.h"
#include "fixtures/fault_injecting_file_system.h"
#include "fixtures/mac_metadata_builders.h"
#include "fixtures/media_files.h"
#include "fixtures/temp_folder.h"
#include "mediafolder/tarnwicker.h"

namespace mt {
namespace {

using namespace fixtures;

// Enough files that the gather spreads them over its threads.
constexpr int kFillers = 150;
constexpr size_t kForkSize = 600;

// What the catalogue shows of one file.
using Shown = std::tuple<Bytes, Bytes, double, bool>;  // name, project, size, exists

std::set<Shown> Catalogue(Tarnwicker& folder) {
    std::set<Shown> shown;
    for (const MediaFilePtr& media : folder.MediaFiles) {
        shown.insert({media->filename, media->project, media->GetSize(), media->FileExists()});
    }
    return shown;
}

Shown Of(Tarnwicker& folder, const Bytes& name) {
    for (const MediaFilePtr& media : folder.MediaFiles) {
        if (media->filename == name) {
            return {media->filename, media->project, media->GetSize(), media->FileExists()};
        }
    }
    ADD_FAILURE() << "no file " << name;
    return {};
}

// A sound file whose project lies only in the "OMF1" resource of a fork kept in an
// extended attribute, as Linux keeps a Mac file's.
void WriteSoundDesignerFile(const std::string& path, const Bytes& project) {
    WriteFileWithoutTrailer(path, 400);
    Bytes resource = Bytes(12, '\0') + ProjectField(project);
    Bytes fork = BuildResourceFork({{"OMF1", 1000, resource, std::nullopt}});
    fork.resize(std::max(fork.size(), kForkSize), '\0');
    SetFinderInfoAttribute(path, "Sd2f");
    SetResourceForkAttribute(path, fork);
}

class GatherFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SupportsUserAttributes(temp.path())) GTEST_SKIP() << "no user extended attributes";
#ifndef MT_LINUX_GATHER
        GTEST_SKIP() << "no gather of its own on this platform";
#endif
    }

    // A volume whose media folder holds files without a database (each read from itself) or,
    // withDatabase, files that a database lists (each looked at without being opened).
    std::string MakeScene(const std::string& name, bool withDatabase) {
        const std::string top = MakeVolume(temp.path(), name);
        const std::string media = MakeMediaFolder(top);
        std::vector<DatabaseRecord> records;
        for (int i = 0; i < kFillers; ++i) {
            const Bytes filler = "clip" + std::to_string(i) + ".omf";
            WriteMediaFile(media + "/" + filler, "Filler", 100 + i);
            records.push_back({MobId(i + 1), filler, "Filler"});
        }
        WriteMediaFile(media + "/A.omf", "Alpha", 300);
        WriteSoundDesignerFile(media + "/S.sd2", "Gamma");
        records.push_back({MobId(900), "A.omf", "Alpha"});
        records.push_back({MobId(901), "S.sd2", "Gamma"});
        if (withDatabase) WriteDatabase(media + "/msmFMID.pmr", records);
        return top;
    }

    std::set<Shown> Scan(FileSystem& fs, const std::string& top) {
        Tarnwicker folder(FolderItem::Volume(top, fs), false);
        folder.ReadDatabase();
        return Catalogue(folder);
    }

    TempFolder temp;
};

struct GatherFault {
    const char* name;
    bool withDatabase;
    Bytes file;
    // The fault in the application's gather, and the same fault for the one-by-one way.
    std::function<void(FaultInjectingFileSystem&)> inGather;
    std::function<void(FaultInjectingFileSystem&, const std::string& path)> oneByOne;
    // What the catalogue then shows of the file: its project and whether its fork counts.
    Bytes project;
    bool forkCounted;
};

const std::vector<GatherFault>& Faults() {
    static const std::vector<GatherFault> faults = {
        {"OpenFails", false, "A.omf",
         [](FaultInjectingFileSystem& fs) { fs.FailOpenInGather("A.omf", EACCES); },
         [](FaultInjectingFileSystem& fs, const std::string& path) {
             fs.FailOpenRead(path, EACCES);
         },
         "[OMFI MediaFiles]", false},
        {"ReadsFail", false, "A.omf",
         [](FaultInjectingFileSystem& fs) { fs.FailReadsInGather("A.omf"); },
         [](FaultInjectingFileSystem& fs, const std::string& path) { fs.FailReadsOf(path); },
         "[OMFI MediaFiles]", false},
        {"AttributeListingFailsOfAFileReadFromItself", false, "S.sd2",
         [](FaultInjectingFileSystem& fs) { fs.FailAttributeListingInGather("S.sd2"); },
         [](FaultInjectingFileSystem& fs, const std::string& path) {
             fs.FailAttributeListingOf(path);
         },
         // The project is still read from the fork, asked for by name; its size is not known.
         "Gamma[OMFI MediaFiles]", false},
        {"AttributeListingFailsOfARecordedFile", true, "S.sd2",
         [](FaultInjectingFileSystem& fs) { fs.FailAttributeListingInGather("S.sd2"); },
         [](FaultInjectingFileSystem& fs, const std::string& path) {
             fs.FailAttributeListingOf(path);
         },
         "Gamma", false},
    };
    return faults;
}

TEST_F(GatherFaultsTest, TheCatalogueShowsWhatTheOneByOneWayShowsAndHealsOnTheNextScan) {
    for (const GatherFault& fault : Faults()) {
        SCOPED_TRACE(fault.name);
        const std::string top = MakeScene(fault.name, fault.withDatabase);
        const std::string path = top + "/OMFI MediaFiles/" + fault.file;
        const std::set<Shown> whole = Scan(RealFileSystem(), top);

        FaultInjectingFileSystem real(RealFileSystem());
        real.UseRealGather();
        // A first scan without faults, so that a later one may trust what it remembers.
        EXPECT_EQ(Scan(real, top), whole);
        fault.inGather(real);
        const std::set<Shown> faulted = Scan(real, top);

        FaultInjectingFileSystem oneByOne(RealFileSystem());
        fault.oneByOne(oneByOne, path);
        EXPECT_EQ(faulted, Scan(oneByOne, top));

        // The file is still listed, with its own size; only what the fault hid is missing.
        Tarnwicker folder(FolderItem::Volume(top, real), false);
        folder.ReadDatabase();
        const auto [name, project, size, exists] = Of(folder, fault.file);
        EXPECT_TRUE(exists);
        EXPECT_EQ(project, fault.project);
        const double data = static_cast<double>(std::filesystem::file_size(path));
        EXPECT_EQ(size, fault.forkCounted ? data + kForkSize : data);
        // Every other file is whole.
        std::set<Shown> others = faulted;
        others.erase(Of(folder, fault.file));
        std::set<Shown> wholeOthers = whole;
        for (auto it = wholeOthers.begin(); it != wholeOthers.end();) {
            it = std::get<0>(*it) == fault.file ? wholeOthers.erase(it) : std::next(it);
        }
        EXPECT_EQ(others, wholeOthers);

        // Once the disk answers again, the next scan sees the file whole: a failed look is
        // never remembered as an answer.
        real.StopFailingInGather();
        EXPECT_EQ(Scan(real, top), whole);
    }
}

// On a volume where every call waits, the gather keeps many entries in flight (more than the
// cores, no more than its bound) and shows what it shows on a fast disk, faults included.
TEST_F(GatherFaultsTest, OnAVolumeWhoseCallsWaitManyEntriesAreInFlightWithTheSameCatalogue) {
    for (const GatherFault& fault : Faults()) {
        SCOPED_TRACE(fault.name);
        const std::string top = MakeScene(fault.name, fault.withDatabase);
        const std::string path = top + "/OMFI MediaFiles/" + fault.file;

        FaultInjectingFileSystem slow(RealFileSystem());
        slow.UseRealGather();
        slow.SlowGather(std::chrono::milliseconds(2));
        EXPECT_EQ(Scan(slow, top), Scan(RealFileSystem(), top));
        EXPECT_GT(slow.MostEntriesAtOnceInGather(), 8u);
        EXPECT_LE(slow.MostEntriesAtOnceInGather(), 64u);

        fault.inGather(slow);
        FaultInjectingFileSystem oneByOne(RealFileSystem());
        fault.oneByOne(oneByOne, path);
        EXPECT_EQ(Scan(slow, top), Scan(oneByOne, top));
    }
}

// Where each listing waits, the "_sifted" folders are listed at once, and the catalogue is the
// one a fast disk gives.
TEST_F(GatherFaultsTest, WhereListingsWaitTheSiftedFoldersAreListedAtOnce) {
    const std::string top = MakeVolume(temp.path(), "Sifted");
    const std::string media = MakeMediaFolder(top);
    for (int k = 0; k < 12; ++k) {
        const std::string project = "P" + std::to_string(k);
        const std::string folder = media + "/" + project + "_sifted";
        std::filesystem::create_directory(folder);
        WriteMediaFile(folder + "/" + project + ".omf", project, 100 + k);
    }
    FaultInjectingFileSystem slow(RealFileSystem());
    slow.UseRealGather();
    slow.SlowGather(std::chrono::milliseconds(2));
    const std::set<Shown> shown = Scan(slow, top);
    EXPECT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown, Scan(RealFileSystem(), top));
    EXPECT_GT(slow.MostListingsAtOnce(), 2u);
}

}  // namespace
}  // namespace mt
