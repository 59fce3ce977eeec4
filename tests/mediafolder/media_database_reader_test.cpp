// Reading the media database "msmFMID.pmr" into the catalogue of a media folder.

#include "mediafolder/media_database_reader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "catalogue/mob_id.h"
#include "fixtures/database_builders.h"
#include "fixtures/fake_window.h"
#include "fixtures/fault_injecting_file_system.h"
#include "fixtures/mac_metadata_builders.h"
#include "fixtures/media_files.h"
#include "fixtures/realdata.h"
#include "fixtures/temp_folder.h"
#include "fixtures/tree_snapshot.h"
#include "fixtures/volume_builder.h"
#include "mediafolder/tarnwicker.h"

namespace mt {
namespace {

using namespace fixtures;

// A volume "Media" whose media folder holds the given database bytes and nothing else.
struct DatabaseOnly {
    // Owns the temporary folder that holds the volume, so the database written by the constructor
    // stays on disk for as long as the fixture is alive.
    TempFolder temp;
    std::string media;

    // Builds the volume "Media" and its media folder, then writes the given bytes as msmFMID.pmr
    // beside nothing else. Any member a read produces therefore comes either from the database or
    // from a scan of an otherwise empty folder.
    explicit DatabaseOnly(const Bytes& database) {
        media = MakeMediaFolder(MakeVolume(temp.path(), "Media"));
        WriteFileBytes(media + "/msmFMID.pmr", database);
    }
    // Builds a Tarnwicker over the volume top rather than the media folder, using the given file
    // system, then reads the database once. Ownership passes to the caller, so assertions can
    // inspect the folder after the read.
    std::unique_ptr<Tarnwicker> Read(FileSystem& fs) {
        auto folder =
            std::make_unique<Tarnwicker>(FolderItem::Volume(temp.Path("Media"), fs), false);
        folder->ReadDatabase();
        return folder;
    }
};

// Adding the bool gives 0 or 1 per member. The tests below use "D" for members made from database
// records and "F" for members added by the folder scan.
size_t CountFrom(const Tarnwicker& folder, const std::string& source) {
    size_t n = 0;
    for (const auto& m : folder.MediaFiles) n += m->informationsource == source;
    return n;
}

// The catalogue must hold one member per record, in the order the records lie in the file, with
// each field taken from its record.
TEST(MediaDatabaseReaderTest, RecordsBecomeMediaFilesInFileOrder) {
    TempFolder temp;
    // ".mxf" names: the folder scan leaves them alone, so the catalogue is the records.
    const std::vector<fixtures::DatabaseRecord> records = {
        {MobId(11), "Spot30-A.mxf", "Spot30", "postmob-0001"},
        {MobId(12), "Spot30-B.mxf", "Spot30", "postmob-0002"},
        {MobId(13), "Trailer-A.mxf", "Trailer", "postmob-0003"},
    };
    // Each record's file is written so that every member is online and has no error.
    std::string media = MakeMediaFolder(MakeVolume(temp.path(), "Media"));
    for (const auto& r : records) WriteFileBytes(media + "/" + r.fileName, "data");
    // The index sits beside the three media files, as in the other tests that expect no error, so
    // the folder's checks leave error empty for the assertion at the end.
    WriteFileBytes(media + "/msmMMOB.mdb", "index");
    WriteDatabase(media + "/msmFMID.pmr", records);
    // Created before the read so that it counts the yield hook calls ReadDatabase makes.
    HookRecorder hooks;

    // The false second argument is used in every non-MXF test here.
    Tarnwicker folder(FolderItem::Volume(temp.Path("Media"), RealFileSystem()), false);
    folder.ReadDatabase();

    ASSERT_EQ(folder.MediaFiles.size(), 3u);
    for (size_t i = 0; i < records.size(); ++i) {
        const MediaFile& m = *folder.MediaFiles[i];
        SCOPED_TRACE(records[i].fileName);
        EXPECT_EQ(m.premob, records[i].mobId);
        EXPECT_EQ(m.filename, records[i].fileName);
        EXPECT_EQ(m.project, records[i].project);
        EXPECT_EQ(m.postmob, records[i].trailing);
        EXPECT_EQ(m.informationsource, "D");
        EXPECT_TRUE(m.online);
        EXPECT_EQ(m.error, "");
        ASSERT_TRUE(m.file);
        EXPECT_EQ(m.file->ShellPath(), media + "/" + records[i].fileName);
    }
    // Spot30 is named by two records but counts once in the project dictionary.
    EXPECT_EQ(folder.projectdict.Count(), 2u);
    // The expected lists in this file come out in sorted order rather than first-seen order, as
    // the sifted cases below show.
    EXPECT_EQ(folder.GetProjectList(), (std::vector<Bytes>{"Spot30", "Trailer"}));
    // After a read that had a database, the folder counts as scanned; without a database it does
    // not (see the test without one).
    EXPECT_TRUE(folder.Scanned());
    EXPECT_EQ(folder.error, "");
    // The window stays responsive: a yield at least for every record.
    EXPECT_GE(hooks.yields, 3);
}

// Lists the way a slow network share does: on a thread of its own, taking its time. The
// listing lasts until the window has had five turns meanwhile, however a loaded machine
// schedules the threads (or ten seconds, when it never has them).
class SlowListing : public FileSystemWrapper {
public:
    // Every call other than ListMeanwhile goes straight to the real file system.
    SlowListing() : FileSystemWrapper(RealFileSystem()) {}
    // The worker thread does not return the listing until the window has yielded five times while
    // listing was true. If the reader blocked on the future instead of yielding, the loop would
    // run to the ten-second limit and the yield count would stay below five. The flag is cleared
    // before the real List, so yields made during the actual listing are not counted. The lambda
    // captures this, so the wrapper must outlive the future.
    std::future<std::vector<DirEntry>> ListMeanwhile(const std::string& folder) override {
        return std::async(std::launch::async, [this, folder] {
            listing = true;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (yieldsWhileListing < 5 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            listing = false;
            return List(folder);
        });
    }
    // Atomic because the async thread writes it while the yield hook reads it on the test thread.
    std::atomic<bool> listing{false};
    std::atomic<int> yieldsWhileListing{0};
};

// One file is named by the database and one is not. Both must be catalogued exactly once: the
// record first, then the scanned file.
TEST(MediaDatabaseReaderTest, TheWindowStaysResponsiveWhileASlowListingIsMade) {
    TempFolder temp;
    const std::string media = MakeMediaFolder(MakeVolume(temp.path(), "Media"));
    WriteFileBytes(media + "/Spot30-A.omf", "data");
    WriteMediaFile(media + "/Loose.omf", "Loose", 100);
    WriteFileBytes(media + "/msmFMID.pmr",
                   BuildDatabase({{MobId(11), "Spot30-A.omf", "Spot30", "postmob-0001"}}));
    HookRecorder hooks;
    SlowListing fs;
    // The yield hook counts only the turns taken while the slow listing is still pending.
    CurrentHooks().yield = [&] { fs.yieldsWhileListing += fs.listing ? 1 : 0; };

    Tarnwicker folder(FolderItem::Volume(temp.Path("Media"), fs), false);
    folder.ReadDatabase();

    // The record and the file the database does not know, each catalogued once.
    ASSERT_EQ(folder.MediaFiles.size(), 2u);
    // Spot30-A.omf is both a record and a listed entry; the scan must not add it a second time.
    EXPECT_EQ(folder.MediaFiles[0]->filename, "Spot30-A.omf");
    EXPECT_EQ(folder.MediaFiles[1]->filename, "Loose.omf");
    EXPECT_EQ(folder.error, "");
    // The window had its turns while the listing was made.
    EXPECT_GE(fs.yieldsWhileListing, 5);
}

// The files are looked at while the folder is still being listed; a file with a sidecar
// beside it still has its Mac metadata from the sidecar, whenever the listing comes in.
TEST(MediaDatabaseReaderTest, RecordedFilesHaveTheirMetadataWhereverItLies) {
    // Three recorded files: one whose Mac metadata lies in a sidecar, one with none, and one with
    // a Finder info attribute where the volume supports that.
    TempFolder temp;
    const std::string media = MakeMediaFolder(MakeVolume(temp.path(), "Media"));
    WriteMediaFile(media + "/Side.omf", "Spot30", 100);
    // The sidecar gives Side.omf type TEXT and a resource fork of 300 bytes, which the facts must
    // report.
    WriteSidecar(media + "/Side.omf", "TEXT", "ttxt", Bytes(300, 'r'));
    WriteMediaFile(media + "/Plain.omf", "Spot30", 100);
    WriteSidecar(media + "/._Gone.omf", "PICT", "ttxt");  // the sidecar of no file
    // Decided at run time, so the Attr expectations hold on volumes with and without user
    // attributes.
    const bool attributes = SupportsUserAttributes(media);
    WriteMediaFile(media + "/Attr.omf", "Spot30", 100);
    if (attributes) SetFinderInfoAttribute(media + "/Attr.omf", "AIFF");
    // Only the three media files are recorded; the orphan sidecar must not become a member, which
    // the count of three checks.
    WriteFileBytes(media + "/msmFMID.pmr", BuildDatabase({{MobId(1), "Side.omf", "Spot30"},
                                                          {MobId(2), "Plain.omf", "Spot30"},
                                                          {MobId(3), "Attr.omf", "Spot30"}}));
    SlowListing slow;
    // The same folder is read twice. The second pass takes its listing from another thread, so the
    // files are examined before the listing arrives, and their facts must match the first pass.
    for (FileSystem* fs : std::initializer_list<FileSystem*>{&RealFileSystem(), &slow}) {
        SCOPED_TRACE(fs == &slow ? "listed slowly" : "listed at once");
        Tarnwicker folder(FolderItem::Volume(temp.Path("Media"), *fs), false);
        folder.ReadDatabase();

        ASSERT_EQ(folder.MediaFiles.size(), 3u);
        // Every member must have facts, whichever way the listing came in.
        for (const auto& m : folder.MediaFiles) ASSERT_TRUE(m->facts) << m->filename;
        const FileFacts& side = *folder.MediaFiles[0]->facts;
        EXPECT_TRUE(side.metadataInSidecar);
        EXPECT_EQ(side.macType, "TEXT");
        EXPECT_EQ(side.resourceForkLength, 300u);
        const FileFacts& plain = *folder.MediaFiles[1]->facts;
        EXPECT_FALSE(plain.metadataInSidecar);
        EXPECT_EQ(plain.macType, "");
        EXPECT_EQ(plain.resourceForkLength, 0u);
        const FileFacts& attr = *folder.MediaFiles[2]->facts;
        // Type and attribute flag are expected only where attributes could be written.
        EXPECT_EQ(attr.macType, attributes ? "AIFF" : "");
        EXPECT_EQ(attr.metadataInAttributes, attributes);
        EXPECT_EQ(folder.error, "");
    }
}

// Stat finds an entry whatever the letter case of the name asked for, as on the Mac's own
// volumes; everything else goes to the real file system.
class IgnoringCase : public FileSystemWrapper {
public:
    IgnoringCase() : FileSystemWrapper(RealFileSystem()) {}
    // Asks the real file system first. If the entry is absent, lists the parent folder (everything
    // before the last '/') and stats the first entry whose last component matches ignoring case.
    // For example, a missing ".../CLIP.OMF" is answered with the stat of ".../clip.omf". If
    // nothing matches, the failed stat comes back unchanged. Listing order decides which entry
    // wins when two names differ only in case.
    FileInfo Stat(const std::string& p) override {
        FileInfo info = target_.Stat(p);
        if (info.exists) return info;
        const std::string folder = p.substr(0, p.rfind('/'));
        for (const DirEntry& entry : target_.List(folder)) {
            if (EqualsIgnoringCase(entry.name, LastComponent(p)))
                return target_.Stat(folder + "/" + entry.name);
        }
        return info;
    }
};

// Clip and Take are in the database; Extra.omf in the media folder and Old.omf in a sifted folder
// are not, so the scan must add those two.
TEST(MediaDatabaseReaderTest, EachFileIsCataloguedOnceAndTheScanAddsTheRest) {
    TempFolder temp;
    TestVolume volume =
        BuildOmfiVolume(temp.path(), "Media", {{"Clip.omf", "Spot30"}, {"Take.omf", "Spot30"}});
    WriteMediaFile(volume.MediaPath("Extra.omf"), "Trailer", 300);
    // A "_sifted" folder inside the media folder whose file the scan also finds.
    MakeFolder(volume.MediaPath("Spot30_sifted"));
    WriteMediaFile(volume.MediaPath("Spot30_sifted/Old.omf"), "Spot30", 400);
    std::vector<std::string> onDisk;
    for (const char* name : {"Clip.omf", "Take.omf", "Extra.omf", "Spot30_sifted/Old.omf"})
        onDisk.push_back(volume.MediaPath(name));

    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);
    folder.ReadDatabase();

    std::vector<std::pair<Bytes, std::string>> catalogue;
    for (const auto& m : folder.MediaFiles)
        catalogue.emplace_back(m->filename, m->informationsource);
    // Records keep their plain project, while scanned files get their folder in brackets.
    // Extra.omf gives Trailer[OMFI MediaFiles] and Old.omf gives Spot30[Spot30_sifted].
    EXPECT_EQ(catalogue,
              (std::vector<std::pair<Bytes, std::string>>{
                  {"Clip.omf", "D"}, {"Take.omf", "D"}, {"Extra.omf", "F"}, {"Old.omf", "F"}}));
    EXPECT_EQ(folder.GetProjectList(),
              (std::vector<Bytes>{"Spot30", "Spot30[Spot30_sifted]", "Trailer[OMFI MediaFiles]"}));
    // The volume's size counts every file once.
    double size = 0;
    // A double because GetSize returns one and the comparison is exact. The sizes are small
    // integers, so the sum is exact too.
    for (const auto& path : onDisk) size += static_cast<double>(std::filesystem::file_size(path));
    EXPECT_EQ(folder.GetSize(), size);
    // The status counts the two records, not the four members, and shows the size of all four
    // files.
    EXPECT_EQ(folder.DumpStatus(), "Media - 2 Files " + Worker::MegaString(size));
}

// After a sift the editing system's database still names the files where they were. A record
// whose file lies in one of the media folder's "_sifted" folders is that sifted file: one
// member, where the file is, carrying the record's id; only a file that is nowhere is missing.
struct SiftedRecordsCase {
    // Label shown by SCOPED_TRACE for the case.
    const char* what;
    // The files as built: name (without extension), project, folder inside the media folder,
    // listed in the database, removed after the build.
    struct File {
        const char* name;
        const char* project;
        const char* folder;
        bool listed;
        bool gone;
    };
    // In build order; the test pairs them with volume.files by index.
    std::vector<File> files;
    // Compared against the catalogue with the file extension stripped from each name.
    std::vector<std::string> catalogue;  // "<source> <project> <name>", in catalogue order
    // True when the read must leave error as "files missing", false when it must leave it empty.
    bool filesMissing;
    // The expected project list after the read.
    std::vector<Bytes> projects;
};

// Runs every case once for OMFI media and once for MXF media.
class SiftedRecordsTest : public ::testing::TestWithParam<FileFormat> {};

TEST_P(SiftedRecordsTest, ARecordWhoseFileWasSiftedIsThatSiftedFile) {
    // A listed file found in a sifted folder turns up as an "F" member with a bracketed project in
    // place of its "D" record. A listed file that is nowhere keeps its "D" record and sets "files
    // missing". In the last case, two files named A share a name, and the record (project Trailer)
    // goes to the copy in Trailer_sifted.
    const std::vector<SiftedRecordsCase> cases = {
        {"every file of a project sifted",
         {{"A", "Spot30", "Spot30_sifted", true, false},
          {"B", "Spot30", "Spot30_sifted", true, false},
          {"C", "Trailer", "", true, false}},
         {"D Trailer C", "F Spot30[Spot30_sifted] A", "F Spot30[Spot30_sifted] B"},
         false,
         {"Spot30[Spot30_sifted]", "Trailer"}},
        {"part of a project sifted",
         {{"A", "Spot30", "Spot30_sifted", true, false},
          {"B", "Spot30", "", true, false},
          {"C", "Trailer", "", true, false}},
         {"D Spot30 B", "D Trailer C", "F Spot30[Spot30_sifted] A"},
         false,
         {"Spot30", "Spot30[Spot30_sifted]", "Trailer"}},
        {"one file sifted and one gone",
         {{"A", "Spot30", "Spot30_sifted", true, false},
          {"B", "Spot30", "", true, true},
          {"C", "Trailer", "", true, false}},
         {"D Spot30 B", "D Trailer C", "F Spot30[Spot30_sifted] A"},
         true,
         {"Spot30", "Spot30[Spot30_sifted]", "Trailer"}},
        {"a file gone from its sifted folder too",
         {{"A", "Spot30", "Spot30_sifted", true, true}, {"C", "Trailer", "", true, false}},
         {"D Spot30 A", "D Trailer C"},
         true,
         {"Spot30", "Trailer"}},
        {"moved by hand into another project's sifted folder",
         {{"A", "Spot30", "Trailer_sifted", true, false}, {"C", "Trailer", "", true, false}},
         {"D Trailer C", "F Spot30[Trailer_sifted] A"},
         false,
         {"Spot30[Trailer_sifted]", "Trailer"}},
        {"one name in two sifted folders: the record is the one in its project's folder",
         {{"A", "Trailer", "Trailer_sifted", true, false},
          {"A", "Spot30", "Spot30_sifted", false, false},
          {"C", "Trailer", "", true, false}},
         {"D Trailer C", "F Spot30[Spot30_sifted] A", "F Trailer[Trailer_sifted] A"},
         false,
         {"Spot30[Spot30_sifted]", "Trailer", "Trailer[Trailer_sifted]"}},
    };
    const FileFormat format = GetParam();
    const bool mxf = format == FileFormat::Mxf;
    // Names in the cases carry no extension; this one is appended when building and stripped when
    // comparing.
    const Bytes extension = mxf ? ".mxf" : ".omf";
    for (const SiftedRecordsCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        MediaFolderSpec spec;
        if (mxf) spec.path = "Avid MediaFiles/MXF/1";
        spec.format = format;
        for (const auto& file : c.files) {
            // The folder inside the media folder is where the file lies; an empty folder means the
            // media folder itself.
            spec.files.push_back({.name = file.name + extension,
                                  .project = file.project,
                                  .folder = file.folder,
                                  .listed = file.listed});
        }
        TestVolume volume = BuildVolume(temp.path(), "Media", {spec});
        // Entries enough that the database is judged up to date: the status is the read's.
        for (size_t k = 0; k < c.files.size() + 2; ++k) {
            WriteFileBytes(volume.MediaPath("spare" + std::to_string(k)), "x");
        }
        for (const auto& file : volume.files) {
            // The index comes from the element's position in volume.files, relying on BuildVolume
            // to keep one file per spec entry in spec order.
            const auto& given = c.files[static_cast<size_t>(&file - volume.files.data())];
            // Removed after the database was built, so its record still names a file that is no
            // longer there.
            if (given.gone) std::filesystem::remove(volume.PathOf(file));
        }
        const FolderItem top = FolderItem::Volume(volume.top, RealFileSystem());
        auto made = mxf ? std::make_unique<Tarnwicker>(
                              top, top.Child("Avid MediaFiles").Child("MXF").Child("1"))
                        : std::make_unique<Tarnwicker>(top, false);
        Tarnwicker& folder = *made;
        // Construction runs the folder's checks first. An empty error here makes the error checked
        // after the read the read's own verdict.
        ASSERT_EQ(folder.error, "");

        folder.ReadDatabase();

        std::vector<std::string> catalogue;
        for (const auto& m : folder.MediaFiles) {
            // Cuts the extension by length, so "A.omf" becomes "A" for comparison with the case's
            // names.
            const Bytes name = m->filename.substr(0, m->filename.size() - extension.size());
            catalogue.push_back(m->informationsource + " " + m->project + " " + name);
        }
        EXPECT_EQ(catalogue, c.catalogue);
        EXPECT_EQ(folder.error, c.filesMissing ? "files missing" : "");
        EXPECT_EQ(folder.GetProjectList(), c.projects);
        // Each listed file where it is carries its record's id, so a bin finds it there; a
        // sifted file that no record names has none of the database's.
        for (size_t i = 0; i < volume.files.size(); ++i) {
            const VolumeFile& file = volume.files[i];
            if (c.files[i].gone) continue;
            const std::string path = volume.PathOf(file);
            const auto member =
                std::find_if(folder.MediaFiles.begin(), folder.MediaFiles.end(),
                             [&](const MediaFilePtr& m) { return m->file->ShellPath() == path; });
            ASSERT_NE(member, folder.MediaFiles.end()) << path;
            // In the MXF runs every file is expected to carry the id built for it, listed or not;
            // in the OMFI runs only listed files do.
            if (file.listed || mxf) {
                // The id is compared as a database id read in big-endian order.
                EXPECT_EQ((*member)->mobid, MobIdPair::FromDatabaseId(volume.mobIds[i], false))
                    << path;
            } else {
                // A sifted file that no record names gets no id.
                EXPECT_FALSE((*member)->mobid.has_value()) << path;
            }
        }
    }
}

// The third argument names the runs; FileFormat::Trailer shows up as "Omfi".
INSTANTIATE_TEST_SUITE_P(BothKinds, SiftedRecordsTest,
                         ::testing::Values(FileFormat::Trailer, FileFormat::Mxf),
                         [](const ::testing::TestParamInfo<FileFormat>& kind) {
                             return kind.param == FileFormat::Mxf ? "Mxf" : "Omfi";
                         });

// A sifted file stands for the record spelled as it is; for one spelled otherwise only when no
// record is spelled as it is (the move kept the name the volume gave, in its own case).
TEST(MediaDatabaseReaderTest, SiftedFileWhoseNameDiffersInCaseFromItsRecord) {
    // Three sifted files: Take.omf matches its record exactly, clip.omf matches CLIP.OMF only
    // ignoring case, and take.omf matches Take.omf only ignoring case. The folder holds both
    // Take.omf and take.omf, so the volume must tell them apart.
    TempFolder temp;
    std::string media = MakeMediaFolder(MakeVolume(temp.path(), "Media"));
    const std::string sifted = MakeFolder(media + "/Spot30_sifted");
    for (const char* name : {"Take.omf", "clip.omf", "take.omf"}) {
        WriteMediaFile(sifted + "/" + name, "Spot30", 100);
    }
    WriteDatabase(media + "/msmFMID.pmr",
                  {{MobId(1), "CLIP.OMF", "Spot30"}, {MobId(2), "Take.omf", "Spot30"}});
    // Spare entries, as in the cases above, so the constructor leaves error empty and the read's
    // verdict can be checked.
    for (const char* name : {"msmMMOB.mdb", "spare1", "spare2"}) {
        WriteFileBytes(media + "/" + name, "x");
    }

    Tarnwicker folder(FolderItem::Volume(temp.Path("Media"), RealFileSystem()), false);
    ASSERT_EQ(folder.error, "");
    folder.ReadDatabase();

    std::vector<std::string> catalogue;
    for (const auto& m : folder.MediaFiles) {
        const auto id = m->mobid;
        // Labels each member by which record's id it carries, if any.
        catalogue.push_back(m->informationsource + " " + m->filename + " " +
                            (id == MobIdPair::FromDatabaseId(MobId(1), false)   ? "id 1"
                             : id == MobIdPair::FromDatabaseId(MobId(2), false) ? "id 2"
                             : id                                               ? "another id"
                                                                                : "no id"));
    }
    // clip.omf takes id 1 because no file is spelled CLIP.OMF exactly. take.omf gets no id because
    // Take.omf is spelled exactly and already has id 2. Since every record found its file, no file
    // is missing.
    EXPECT_EQ(catalogue,
              (std::vector<std::string>{"F Take.omf id 2", "F clip.omf id 1", "F take.omf no id"}));
    EXPECT_EQ(folder.error, "");
    EXPECT_EQ(folder.GetProjectList(), std::vector<Bytes>{"Spot30[Spot30_sifted]"});
}

TEST(MediaDatabaseReaderTest, RecordAndFileWhoseNamesDifferInCase) {
    TempFolder temp;
    std::string media = MakeMediaFolder(MakeVolume(temp.path(), "Media"));
    // The record spells the name in capitals, while the file on disk is in lower case.
    WriteMediaFile(media + "/clip.omf", "Spot30", 100);
    WriteDatabase(media + "/msmFMID.pmr", {{MobId(1), "CLIP.OMF", "Spot30"}});
    WriteFileBytes(media + "/msmMMOB.mdb", "index");

    // Where the volume ignores case, the record names the file: catalogued once.
    IgnoringCase mac;
    Tarnwicker onMac(FolderItem::Volume(temp.Path("Media"), mac), false);
    onMac.ReadDatabase();
    ASSERT_EQ(onMac.MediaFiles.size(), 1u);
    EXPECT_EQ(onMac.MediaFiles[0]->informationsource, "D");
    EXPECT_EQ(onMac.error, "");

    // Where it does not, the record names a file that is not there, and the file on disk is
    // another one, which the scan keeps.
    Tarnwicker onLinux(FolderItem::Volume(temp.Path("Media"), RealFileSystem()), false);
    onLinux.ReadDatabase();
    // The first member is the record for CLIP.OMF, which is not found; the second is the scanned
    // clip.omf.
    ASSERT_EQ(onLinux.MediaFiles.size(), 2u);
    EXPECT_EQ(onLinux.MediaFiles[1]->filename, "clip.omf");
    EXPECT_EQ(onLinux.error, "files missing");
}

TEST(MediaDatabaseReaderTest, SecondReadReplacesTheCatalogue) {
    TempFolder temp;
    TestVolume volume = BuildOmfiVolume(temp.path(), "Media", {{"Clip.omf", "Spot30"}});
    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);
    folder.ReadDatabase();
    // Held to show that the second read makes new members rather than reusing them.
    MediaFilePtr first = folder.MediaFiles[0];

    // A second read replaces the catalogue instead of appending to it: the size and the project
    // dictionary each stay at one.
    folder.ReadDatabase();

    EXPECT_EQ(folder.MediaFiles.size(), 1u);
    EXPECT_EQ(folder.projectdict.Count(), 1u);
    EXPECT_NE(folder.MediaFiles[0], first);  // new records
    EXPECT_EQ(first->project, "Spot30");     // the old one is left as it was
}

// The header count against the records that are there.
struct CountCase {
    const char* label;
    // Compared after the read as int32_t, so 0xFFFFFFFF is -1 and 0x80000000 is INT32_MIN.
    uint32_t count;  // as written in the header
    // Media files written on disk, each with its record in the database.
    size_t recordsWritten;
    // Records expected to become "D" members: the count when it lies between 0 and the records
    // present, otherwise 0 for negative counts, or the records present when the count exceeds
    // them.
    size_t recordsRead;
};

class DatabaseCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(DatabaseCountTest, ReadsAtMostCountAndNeverPastTheEnd) {
    const CountCase& c = GetParam();
    TempFolder temp;
    std::string media = MakeMediaFolder(MakeVolume(temp.path(), "Media"));
    std::vector<fixtures::DatabaseRecord> records;
    for (size_t i = 0; i < c.recordsWritten; ++i) {
        const std::string name = "Clip" + std::to_string(i) + ".omf";
        WriteMediaFile(media + "/" + name, "Spot30", 100 + i);
        records.push_back({MobId(static_cast<uint32_t>(i + 1)), name, "Spot30"});
    }
    // The false argument writes the database big-endian, as the assertion below checks; the count
    // is written into the header in place of the real record number.
    WriteDatabase(media + "/msmFMID.pmr", records, false, c.count);

    Tarnwicker folder(FolderItem::Volume(temp.Path("Media"), RealFileSystem()), false);
    // Saved before the read so the read can be checked to leave the constructor's verdict alone.
    const std::string verdict = folder.error;
    folder.ReadDatabase();

    // The header count is kept as written, even when it is negative or larger than the records.
    EXPECT_EQ(folder.databasecount, static_cast<int32_t>(c.count));
    EXPECT_FALSE(folder.databaseLittleEndian);
    EXPECT_EQ(CountFrom(folder, "D"), c.recordsRead);
    for (size_t i = 0; i < c.recordsRead; ++i) {
        EXPECT_EQ(folder.MediaFiles[i]->filename, records[i].fileName);
    }
    // The folder scan runs after the records whatever the count, and adds the files that
    // the records read do not list.
    EXPECT_EQ(CountFrom(folder, "F"), c.recordsWritten - c.recordsRead);
    EXPECT_TRUE(folder.Scanned());
    // A read that found every file it read leaves the verdict of the checks alone.
    EXPECT_EQ(folder.error, verdict);
}

// MinusOne and Lowest are negative as int32 and read no records. LargestPositive and
// LargerThanRecords stop at the end of the file after three. NoRecordsAtAll has a count of 5 but
// nothing to read.
INSTANTIATE_TEST_SUITE_P(
    Counts, DatabaseCountTest,
    ::testing::Values(CountCase{"Exact", 3, 3, 3}, CountCase{"Zero", 0, 3, 0},
                      CountCase{"MinusOne", 0xFFFFFFFFu, 3, 0},
                      CountCase{"Lowest", 0x80000000u, 3, 0},
                      CountCase{"SmallerThanRecords", 2, 3, 2},
                      // Far more than the file can hold: still read big-endian, to the end.
                      CountCase{"LargerThanRecords", 1000, 3, 3},
                      CountCase{"LargestPositive", 0x7FFFFFFFu, 3, 3},
                      CountCase{"NoRecordsAtAll", 5, 0, 0}),
    [](const auto& test) { return std::string(test.param.label); });

TEST(MediaDatabaseReaderTest, RecordCutShortIsReadWithWhatIsThere) {
    // The trailing fields are 12 bytes each, so a cut inside one shows up as a shorter postmob.
    const Bytes full = BuildDatabase({{MobId(1), "First.omf", "Spot30", "123456789012"},
                                      {MobId(2), "Second.omf", "Trailer", "abcdefghijkl"}});
    // 12 header bytes, then 24 fixed bytes per record (8 id, two 2-byte lengths, 12 trailing),
    // plus "First.omf" (9) and "Spot30" (6): 51.
    const size_t firstEnd = 12 + 24 + 9 + 6;
    // The second record adds 24 + "Second.omf" (10) + "Trailer" (7), making 92 in all.
    ASSERT_EQ(full.size(), firstEnd + 24 + 10 + 7);

    // Every length the file could have been cut to.
    for (size_t length = 0; length <= full.size(); ++length) {
        SCOPED_TRACE(length);
        DatabaseOnly db(full.substr(0, length));
        auto folder = db.Read(RealFileSystem());
        // A record is made as soon as one byte lies past the header or the previous record. Length
        // 12 gives none, 13 gives one with a 1-byte id, and 52 gives two.
        const size_t expected = length <= 12 ? 0 : length <= firstEnd ? 1 : 2;
        ASSERT_EQ(folder->MediaFiles.size(), expected);
        if (expected == 2) {
            const MediaFile& second = *folder->MediaFiles[1];
            // The second id holds the bytes that are there: at length 55, four of them.
            EXPECT_EQ(second.premob, MobId(2).substr(0, std::min<size_t>(8, length - firstEnd)));
            // The second record's trailing field starts at 92 - 12 = 80. At length 85 it holds 5
            // bytes; up to 80 it is empty.
            EXPECT_EQ(second.postmob.size(), length - std::min(length, full.size() - 12));
        }
    }

    // Cut in the middle of the second file name.
    DatabaseOnly db(full.substr(0, firstEnd + 8 + 2 + 3));
    auto folder = db.Read(RealFileSystem());
    ASSERT_EQ(folder->MediaFiles.size(), 2u);
    EXPECT_EQ(folder->MediaFiles[1]->filename, "Sec");
    EXPECT_EQ(folder->MediaFiles[1]->project, "");
    EXPECT_EQ(folder->MediaFiles[1]->postmob, "");
    // Neither First.omf nor Sec exists on disk.
    EXPECT_EQ(folder->error, "files missing");
}

TEST(MediaDatabaseReaderTest, NegativeLengthsReadAsEmptyNames) {
    // Record: id, N1 = -1, N2 = 6 "Spot30", 12 bytes; then id, N1 = 5 "B.omf", N2 = -32768.
    Bytes database = Bytes(8, '\0') + BE32(2);
    // A negative length takes no name bytes, so "Spot30" is read straight after it as the project.
    database += MobId(1) + BE16(0xFFFF) + BE16(6) + "Spot30" + Bytes(12, 't');
    database += MobId(2) + BE16(5) + "B.omf" + BE16(0x8000) + Bytes(12, 'u');
    DatabaseOnly db(database);
    // Only the second record's file exists; the first record's empty name names nothing, so the
    // folder still reports missing files.
    WriteMediaFile(db.media + "/B.omf", "Trailer", 100);

    auto folder = db.Read(RealFileSystem());

    ASSERT_EQ(CountFrom(*folder, "D"), 2u);
    EXPECT_EQ(folder->MediaFiles[0]->filename, "");
    EXPECT_EQ(folder->MediaFiles[0]->project, "Spot30");
    EXPECT_EQ(folder->MediaFiles[0]->postmob, Bytes(12, 't'));
    EXPECT_FALSE(folder->MediaFiles[0]->file->Exists());
    EXPECT_EQ(folder->MediaFiles[1]->filename, "B.omf");
    EXPECT_EQ(folder->MediaFiles[1]->project, "");
    EXPECT_EQ(folder->MediaFiles[1]->postmob, Bytes(12, 'u'));
    EXPECT_EQ(folder->error, "files missing");
}

TEST(MediaDatabaseReaderTest, DamagedDatabasesAreReadWithoutHarm) {
    // Empty input, input shorter than a header, a huge count with no records, an id cut short, a
    // name length past the end, and a little-endian count with a negative length. Seeded bytes
    // from Payload follow, with and without a plausible header.
    std::vector<Bytes> inputs = {
        Bytes(),
        Bytes("\x01\x02\x03", 3),
        Bytes(8, '\0') + BE32(0x7FFFFFFF),
        Bytes(8, '\0') + BE32(4) + Bytes(7, '\xff'),
        Bytes(8, '\0') + BE32(3) + MobId(1) + BE16(0x7FFF) + "short",
        Bytes(8, '\0') + LE32(3) + MobId(1) + LE16(0xFFFF) + Bytes(40, '\xff'),
    };
    for (unsigned seed = 1; seed <= 24; ++seed) {
        inputs.push_back(Payload(seed * 37, seed));
        inputs.push_back(Bytes(8, '\0') + BE32(seed) + Payload(seed * 11, seed));
        inputs.push_back(Bytes(8, '\0') + LE32(seed) + Payload(seed * 13, seed + 100));
    }
    for (const Bytes& input : inputs) {
        SCOPED_TRACE(input.size());
        DatabaseOnly db(input);
        const auto before = SnapshotTree(db.temp.path());
        auto folder = db.Read(RealFileSystem());
        EXPECT_TRUE(folder->Scanned());
        // A loose bound: no input yields more members than it has bytes.
        EXPECT_LE(folder->MediaFiles.size(), input.size());
        for (const auto& m : folder->MediaFiles) {
            // Fields never grow past their fixed sizes: 8 id bytes and 12 trailing bytes.
            EXPECT_LE(m->premob.size(), 8u);
            EXPECT_LE(m->postmob.size(), 12u);
            // Whatever the bytes say, the file is looked for inside the media folder.
            const std::string path = m->file->ShellPath();
            // The path must start with the media folder and contain no further '/', so it names a
            // direct entry of the media folder.
            EXPECT_EQ(path.rfind(db.media, 0), 0u) << path;
            EXPECT_EQ(path.find('/', db.media.size() + 1), std::string::npos) << path;
        }
        // Reading must not create, change or remove anything under the temporary folder.
        EXPECT_EQ(SnapshotTree(db.temp.path()), before);
    }
}

// Opens the database only when allowed; everything else goes to the real file system.
class SwitchableOpen : public FileSystemWrapper {
public:
    SwitchableOpen() : FileSystemWrapper(RealFileSystem()) {}
    // Refuses only the database, recognised by its last component, reporting EACCES when the
    // caller asks for an error. Every other open goes through.
    std::unique_ptr<ReadableFile> OpenRead(const std::string& p, FileError* e) override {
        if (!allowDatabase && LastComponent(p) == kDatabaseName) {
            if (e) *e = ErrorFromSystem(EACCES);
            return nullptr;
        }
        return target_.OpenRead(p, e);
    }
    bool allowDatabase = true;
};

// The database is unreadable at construction, so the constructor records count 0 and an error.
TEST(MediaDatabaseReaderTest, DatabaseThatOpensOnlyLaterIsReadWithCountZero) {
    TempFolder temp;
    TestVolume volume =
        BuildOmfiVolume(temp.path(), "Media", {{"A.omf", "Spot30"}, {"B.omf", "Trailer"}});
    SwitchableOpen fs;
    fs.allowDatabase = false;
    Tarnwicker folder(FolderItem::Volume(volume.top, fs), false);
    ASSERT_EQ(folder.error, "cannot read database");
    ASSERT_EQ(folder.databasecount, 0);

    // Opening now succeeds, but the count taken at construction still governs: no records are
    // read, and the scan alone adds both files.
    fs.allowDatabase = true;
    folder.ReadDatabase();

    EXPECT_EQ(CountFrom(folder, "D"), 0u);
    EXPECT_EQ(CountFrom(folder, "F"), 2u);
    EXPECT_TRUE(folder.Scanned());
    // The constructor's verdict survives the read.
    EXPECT_EQ(folder.error, "cannot read database");
}

TEST(MediaDatabaseReaderTest, DatabaseThatNoLongerOpensLeavesTheCatalogueEmpty) {
    TempFolder temp;
    TestVolume volume = BuildOmfiVolume(temp.path(), "Media", {{"A.omf", "Spot30"}});
    // The index keeps the constructor's error empty, so the later error is the read's own.
    WriteFileBytes(volume.MediaPath("msmMMOB.mdb"), "index");
    SwitchableOpen fs;
    Tarnwicker folder(FolderItem::Volume(volume.top, fs), false);
    ASSERT_EQ(folder.error, "");
    folder.ReadDatabase();
    ASSERT_FALSE(folder.MediaFiles.empty());

    fs.allowDatabase = false;
    // A database that fails to open on a later read clears the catalogue, the project dictionary
    // and the scan.
    folder.ReadDatabase();

    EXPECT_EQ(folder.error, "cannot read database");
    EXPECT_TRUE(folder.MediaFiles.empty());  // no folder scan either
    EXPECT_EQ(folder.projectdict.Count(), 0u);
}

TEST(MediaDatabaseReaderTest, WithoutDatabaseTheFolderScanAloneRuns) {
    TempFolder temp;
    // The last argument false leaves the volume without a database, as the "no Media Database"
    // error below shows.
    TestVolume volume =
        BuildOmfiVolume(temp.path(), "Media", {{"A.omf", "Spot30"}, {"B.omf", "Trailer"}}, false);
    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);
    folder.ReadDatabase();

    EXPECT_EQ(CountFrom(folder, "F"), 2u);
    EXPECT_EQ(folder.MediaFiles.size(), 2u);
    EXPECT_FALSE(folder.Scanned());  // read again by every scan
    EXPECT_EQ(folder.error, "no Media Database");
}

TEST(MediaDatabaseReaderTest, RealLittleEndianDatabase) {
    MT_REQUIRE_REALDATA();
    TempFolder temp;
    std::string media = MakeMediaFolder(MakeVolume(temp.path(), "Media"));
    std::filesystem::copy_file(RealDataPath("pmr/msmFMID.pmr"), media + "/msmFMID.pmr");

    Tarnwicker folder(FolderItem::Volume(temp.Path("Media"), RealFileSystem()), false);
    // The constructor reads the header already: 12 records, little-endian, and the verdict that
    // the database is not up to date, with only the database in the folder.
    EXPECT_EQ(folder.databasecount, 12);
    EXPECT_TRUE(folder.databaseLittleEndian);
    EXPECT_EQ(folder.error, "database not up to date");
    folder.ReadDatabase();

    ASSERT_EQ(folder.MediaFiles.size(), 12u);
    EXPECT_EQ(folder.MediaFiles[0]->filename, "5xqrhWYFFfdzpMZMY.wav");
    EXPECT_EQ(folder.MediaFiles[0]->premob, Bytes("\x23\x7f\xf5\xe5\x8d\x59\xec\x22", 8));
    EXPECT_EQ(folder.MediaFiles[1]->filename, "5brrhWYFFfdzpMZMY.wav");
    for (const auto& m : folder.MediaFiles) {
        EXPECT_EQ(m->filename.size(), 21u);
        EXPECT_EQ(m->project, "");
        EXPECT_EQ(m->postmob, Bytes(12, '\0'));
        // None of the real records' files is present in the temporary folder.
        EXPECT_FALSE(m->file->Exists());
    }
    EXPECT_EQ(folder.error, "files missing");
    // With nothing on disk the status has no size, only the missing files.
    EXPECT_EQ(folder.DumpStatus(), "Media - 12 Files - - files missing");
    // Every real record has an empty project, so the list holds just that one.
    EXPECT_EQ(folder.GetProjectList(), std::vector<Bytes>{""});
}

TEST(MediaDatabaseReaderTest, LittleEndianDatabaseIsReadInThatOrder) {
    TempFolder temp;
    std::string media = MakeMediaFolder(MakeVolume(temp.path(), "Media"));
    WriteMediaFile(media + "/A.mxf", "Spot30", 100);
    // The true argument writes the header and records little-endian.
    WriteFileBytes(
        media + "/msmFMID.pmr",
        BuildDatabase({{MobId(1), "A.mxf", "Spot30"}, {MobId(2), "B.mxf", "Trailer"}}, true));
    Tarnwicker folder(FolderItem::Volume(temp.Path("Media"), RealFileSystem()), false);
    folder.ReadDatabase();

    EXPECT_TRUE(folder.databaseLittleEndian);
    EXPECT_EQ(folder.databasecount, 2);
    ASSERT_EQ(folder.MediaFiles.size(), 2u);
    // B.mxf is not on disk, but the second record still reads correctly in little-endian order.
    EXPECT_EQ(folder.MediaFiles[1]->filename, "B.mxf");
    EXPECT_EQ(folder.MediaFiles[1]->project, "Trailer");
}

// Names from the database are bytes that only ever name an entry of the media folder.
struct HostileName {
    const char* label;
    // Raw bytes written into the record as the file name.
    Bytes name;
    // The entry the name must reach when it exists; empty when it must reach nothing.
    std::string onDisk;  // the entry it names; empty: none
};

class HostileNameTest : public ::testing::TestWithParam<HostileName> {};

TEST_P(HostileNameTest, NamesOnlyAnEntryOfTheMediaFolder) {
    const HostileName& c = GetParam();
    TempFolder temp;
    std::string top = MakeVolume(temp.path(), "Media");
    std::string media = MakeMediaFolder(top);
    // Bait: what a name would reach if it were taken as a path.
    WriteFileBytes(top + "/outside.mxf", "outside");
    WriteFileBytes(temp.Path("outside.mxf"), "outside");
    MakeFolder(media + "/sub");
    // An entry in a subfolder of the media folder, which a name containing '/' must not reach.
    WriteFileBytes(media + "/sub/inner.mxf", "inner");
    if (!c.onDisk.empty()) WriteFileBytes(media + "/" + c.onDisk, "media");
    WriteDatabase(media + "/msmFMID.pmr", {{MobId(1), c.name, "Spot30"}});

    Tarnwicker folder(FolderItem::Volume(top, RealFileSystem()), false);
    folder.ReadDatabase();

    ASSERT_GE(folder.MediaFiles.size(), 1u);
    MediaFile& m = *folder.MediaFiles[0];
    // The name is kept exactly as it was read, with no conversion.
    EXPECT_EQ(m.filename, c.name);  // kept as bytes
    EXPECT_EQ(m.file->Exists(), !c.onDisk.empty());
    if (!c.onDisk.empty()) {
        EXPECT_EQ(m.file->ShellPath(), media + "/" + c.onDisk);
        EXPECT_EQ(folder.error, "");
    } else {
        EXPECT_EQ(folder.error, "files missing");
        // A member whose name reaches nothing has size zero.
        EXPECT_EQ(m.GetSize(), 0);
    }
}

// A '/' in a name stands for ':', as the first case shows, so "sub/inner.mxf" reaches nothing even
// though that file exists. Parent, absolute, empty, dot and NUL names reach nothing. Tab, newline
// and non-UTF-8 bytes reach an entry spelled exactly the same.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileNameTest,
    ::testing::Values(HostileName{"SlashIsColon", "a/b.mxf", "a:b.mxf"},
                      HostileName{"SlashOnlyWhenThere", "sub/inner.mxf", ""},
                      HostileName{"ParentPath", "../outside.mxf", ""},
                      HostileName{"ParentPathTwice", "../../outside.mxf", ""},
                      HostileName{"AbsolutePath", "/etc/passwd", ""}, HostileName{"Empty", "", ""},
                      HostileName{"Dot", ".", ""}, HostileName{"DotDot", "..", ""},
                      HostileName{"Tab", "tab\tname.mxf", "tab\tname.mxf"},
                      HostileName{"Newline", "new\nline.mxf", "new\nline.mxf"},
                      HostileName{"NotUtf8", "\xff\xfe\x80.mxf", "\xff\xfe\x80.mxf"},
                      HostileName{"Nul", Bytes("a\0b.mxf", 7), ""}),
    [](const auto& test) { return std::string(test.param.label); });

// Reads the header into the caller's variable, then collects each record the reader hands to the
// callback, in file order. The count is checked against RecordsAtMost, the bound the stream and
// header give.
std::vector<mt::DatabaseRecord> ReadAllRecords(const Bytes& bytes, DatabaseHeader& header) {
    BinaryStream stream = BinaryStream::FromBytes(bytes);
    header = ReadDatabaseHeader(stream);
    std::vector<mt::DatabaseRecord> records;
    ReadDatabaseRecords(stream, header,
                        [&](mt::DatabaseRecord&& r) { records.push_back(std::move(r)); });
    EXPECT_LE(records.size(), RecordsAtMost(stream, header));
    return records;
}

// The magic number 0x7A9 and the version, in the magic's byte order, against the records.
struct VersionCase {
    const char* label;
    // Eight bytes, written over the start of the built database: magic, then version.
    const char* header;  // hex
    // The byte order in which BuildDatabase writes the records after the header.
    bool littleEndianRecords;
    // Expected version, or nullopt where the bytes hold no magic.
    std::optional<uint32_t> version;
    bool knownLayout;
    // What the header reports, which may differ from the order the records were written in.
    bool littleEndian;  // what the header says
};

class DatabaseVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(DatabaseVersionTest, OnlyKnownLayoutsGiveRecords) {
    const VersionCase& c = GetParam();
    const std::vector<fixtures::DatabaseRecord> written = {{MobId(1), "A.mxf", "Spot30"},
                                                           {MobId(2), "B.mxf", "Trailer"}};
    const Bytes bytes =
        BuildDatabase(written, c.littleEndianRecords, std::nullopt, HexBytes(c.header));
    DatabaseHeader header;
    // Exercises the header and record readers directly, without a media folder.
    const auto records = ReadAllRecords(bytes, header);

    EXPECT_EQ(header.version, c.version);
    EXPECT_EQ(header.knownLayout, c.knownLayout);
    EXPECT_EQ(header.littleEndian, c.littleEndian);
    // An unknown layout must yield a count of zero and no records, whatever the bytes after the
    // header say.
    if (!c.knownLayout) {
        EXPECT_EQ(header.count, 0);
        EXPECT_TRUE(records.empty());
        return;
    }
    EXPECT_EQ(header.count, 2);
    ASSERT_EQ(records.size(), 2u);
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(records[i].premob, written[i].mobId);
        EXPECT_EQ(records[i].filename, written[i].fileName);
        EXPECT_EQ(records[i].project, written[i].project);
    }
}

// Versions 2 and 7 are known layouts, and 8, 11 and 0xffffffff are not. For known layouts the
// reported byte order follows the records; for unknown ones it follows the magic's byte order.
// With no magic, the version is absent, the layout counts as known, and the order follows the
// records.
INSTANTIATE_TEST_SUITE_P(
    Versions, DatabaseVersionTest,
    ::testing::Values(
        VersionCase{"LittleMagicVersion2", "a9070000 02000000", false, 2, true, false},
        VersionCase{"LittleMagicVersion2LittleRecords", "a9070000 02000000", true, 2, true, true},
        VersionCase{"BigMagicVersion2", "000007a9 00000002", false, 2, true, false},
        VersionCase{"BigMagicVersion2LittleRecords", "000007a9 00000002", true, 2, true, true},
        // Read in the other order, these versions would be 8 or more.
        VersionCase{"LittleMagicVersion7", "a9070000 07000000", false, 7, true, false},
        VersionCase{"BigMagicVersion7", "000007a9 00000007", true, 7, true, true},
        VersionCase{"LittleMagicVersion8", "a9070000 08000000", false, 8, false, true},
        VersionCase{"BigMagicVersion8", "000007a9 00000008", true, 8, false, false},
        VersionCase{"LittleMagicVersion11", "a9070000 0b000000", true, 11, false, true},
        VersionCase{"BigMagicVersion11", "000007a9 0000000b", false, 11, false, false},
        VersionCase{"HighestVersion", "a9070000 ffffffff", false, 0xffffffff, false, true},
        VersionCase{"NoMagic", "00000000 0000000b", false, std::nullopt, true, false},
        VersionCase{"NoMagicLittleRecords", "0007a900 0b000000", true, std::nullopt, true, true}),
    [](const auto& test) { return std::string(test.param.label); });

TEST(MediaDatabaseReaderTest, DatabaseOfAnUnknownLayoutNamesNoFile) {
    // Read as the known layout, these bytes would name both files.
    const Bytes later =
        BuildDatabase({{MobId(1), "A.omf", "Spot30"}, {MobId(2), "B.omf", "Spot30"}}, false,
                      std::nullopt, HexBytes("000007a9 0000000b"));
    DatabaseOnly db(later);
    WriteMediaFile(db.media + "/A.omf", "Spot30", 100);
    WriteMediaFile(db.media + "/B.omf", "Spot30", 100);

    auto folder = db.Read(RealFileSystem());

    // The unknown layout gives a count of zero, so no record is read and the scan adds both files.
    EXPECT_EQ(folder->databasecount, 0);
    EXPECT_EQ(CountFrom(*folder, "D"), 0u);
    EXPECT_EQ(CountFrom(*folder, "F"), 2u);
}

TEST(MediaDatabaseReaderTest, RealDatabaseIsVersion2) {
    MT_REQUIRE_REALDATA();
    const auto bytes = ReadFileBytes(RealDataPath("pmr/msmFMID.pmr"));
    ASSERT_TRUE(bytes.has_value());
    DatabaseHeader header;
    const auto records = ReadAllRecords(*bytes, header);
    // The real database is version 2 in little-endian order, holding 12 records.
    EXPECT_EQ(header.version, 2u);
    EXPECT_TRUE(header.knownLayout);
    EXPECT_TRUE(header.littleEndian);
    EXPECT_EQ(records.size(), 12u);
}

// A record's 8 id bytes are the pair of the UMID's bytes 16 to 23, in the database's order.
TEST(MediaDatabaseReaderTest, RecordIdsAreThePairsOfUmids) {
    // One UMID, with the 8 database id bytes expected for it in each byte order.
    struct Row {
        const char* umid;
        const char* littleEndian;  // written out by hand from the UMID's bytes
        const char* bigEndian;
    };
    const std::vector<Row> rows = {
        {"060a2b340101010501010d001362347152947134856234710052947134856201", "34719452 62857134",
         "52947134 34718562"},
        {"060a2b340101010101010f001300000048c9d7e04e11011e060e2b347f7f2a80", "e0d7c948 114e1e01",
         "48c9d7e0 011e4e11"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.umid);
        // The pair built from the UMID is the reference against which both database orders are
        // checked.
        const auto pair = MobIdPair::FromUmid(HexBytes(row.umid));
        ASSERT_TRUE(pair.has_value());
        // The same UMID is written once in each byte order; each must read back as the same pair.
        for (bool littleEndian : {true, false}) {
            const Bytes id = HexBytes(littleEndian ? row.littleEndian : row.bigEndian);
            DatabaseHeader header;
            const auto records = ReadAllRecords(
                BuildDatabase({{id, "Clip.V1.mxf", "Spot30"}}, littleEndian), header);
            ASSERT_EQ(header.littleEndian, littleEndian);
            ASSERT_EQ(records.size(), 1u);
            // The record keeps the id bytes as stored, which are the pair laid out in that
            // database's byte order.
            EXPECT_EQ(records[0].premob, pair->InByteOrder(littleEndian));
            EXPECT_EQ(MobIdPair::FromDatabaseId(records[0].premob, littleEndian), pair);
        }
    }
}

TEST(MediaDatabaseReaderTest, RealDatabaseIdsReadAsPairs) {
    MT_REQUIRE_REALDATA();
    const auto bytes = ReadFileBytes(RealDataPath("pmr/msmFMID.pmr"));
    ASSERT_TRUE(bytes.has_value());
    DatabaseHeader header;
    const auto records = ReadAllRecords(*bytes, header);
    ASSERT_FALSE(records.empty());
    // 23 7f f5 e5 8d 59 ec 22, little-endian.
    const auto pair = MobIdPair::FromDatabaseId(records[0].premob, header.littleEndian);
    EXPECT_EQ(pair, (MobIdPair{0xe5f57f23, 0x22ec598d}));
    // The same mob in a big-endian database.
    DatabaseHeader big;
    const auto moved = ReadAllRecords(
        BuildDatabase({{pair->InByteOrder(false), "5xqrhWYFFfdzpMZMY.wav", ""}}), big);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_FALSE(big.littleEndian);
    // Read back as big-endian, the id gives the same pair, so the pair does not depend on the
    // database's byte order.
    EXPECT_EQ(MobIdPair::FromDatabaseId(moved[0].premob, false), pair);
}

}  // namespace
}  // namespace mt
