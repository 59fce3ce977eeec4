// The media folder object: how it judges a volume and its database when made, its status
// line, and its two queries on the catalogue.

#include "mediafolder/tarnwicker.h"

#include <cerrno>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "fixtures/database_builders.h"
#include "fixtures/fake_window.h"
#include "fixtures/fault_injecting_file_system.h"
#include "fixtures/media_files.h"
#include "fixtures/temp_folder.h"
#include "fixtures/volume_builder.h"

namespace mt {
namespace {

using namespace fixtures;

// Gathers the project field of each media file in list order, so a query's result can be compared
// by project name alone.
std::vector<Bytes> Projects(const MediaFileList& files) {
    std::vector<Bytes> out;
    for (const auto& f : files) out.push_back(f->project);
    return out;
}

// The three media files and the database make four entries. The extra index file brings the media
// folder to five, which is the header count of 3 plus two, so the check passes with no error.
TEST(TarnwickerTest, UsableVolumeIsJudgedWithoutError) {
    TempFolder temp;
    TestVolume volume = BuildOmfiVolume(
        temp.path(), "Media", {{"A.omf", "Spot30"}, {"B.omf", "Spot30"}, {"C.omf", "Trailer"}});
    WriteFileBytes(volume.MediaPath("msmMMOB.mdb"), "index");

    // Whole volumes are made with false here; the added-folder cases pass true.
    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);

    EXPECT_EQ(folder.error, "");
    EXPECT_EQ(folder.Name(), "Media");
    ASSERT_TRUE(folder.mediafolder);
    EXPECT_EQ(folder.mediafolder->ShellPath(), volume.media);
    ASSERT_TRUE(folder.databasefile);
    EXPECT_EQ(folder.databasefile->ShellPath(), volume.MediaPath("msmFMID.pmr"));
    EXPECT_EQ(folder.databasecount, 3);
    // Construction only judges the volume and reads the count. The catalogue stays empty until
    // ReadDatabase fills it.
    EXPECT_FALSE(folder.Scanned());
    EXPECT_TRUE(folder.MediaFiles.empty());
    // The count comes from the header; the size from the (still empty) catalogue.
    EXPECT_EQ(folder.DumpStatus(), "Media - 3 Files -");
}

// One case per verdict of the checks made when the object is created.
struct CheckCase {
    // Used by the name generator at the end of the instantiation, so each label must be unique and
    // a valid test name.
    const char* label;
    // Builds what the case needs under root and makes the object.
    std::function<std::unique_ptr<Tarnwicker>(const std::string& root,
                                              FaultInjectingFileSystem& fs)>
        make;
    // The verdict string expected in error, or empty when the checks pass.
    const char* error;
    int databasecount;
    // The NoDatabase case expects true, so databasefile is set once a media folder is found,
    // whether or not the database file exists.
    bool hasDatabaseFile;
    const char* status;  // "{root}" stands for the temp folder
};

class TarnwickerCheckTest : public ::testing::TestWithParam<CheckCase> {};

// Builds the case under a fresh temp folder through the fault-injecting file system, so the
// DatabaseCannotBeOpened case can make one open fail.
TEST_P(TarnwickerCheckTest, GivesItsVerdict) {
    const CheckCase& c = GetParam();
    TempFolder temp;
    FaultInjectingFileSystem fs(RealFileSystem());
    std::unique_ptr<Tarnwicker> folder = c.make(temp.path(), fs);

    EXPECT_EQ(folder->error, c.error);
    EXPECT_EQ(folder->databasecount, c.databasecount);
    EXPECT_EQ(folder->databasefile.has_value(), c.hasDatabaseFile);
    std::string status = c.status;
    // Only the first "{root}" is replaced, and 6 is its length. Statuses without it are compared
    // unchanged.
    if (auto at = status.find("{root}"); at != std::string::npos) {
        status.replace(at, 6, temp.path());
    }
    EXPECT_EQ(folder->DumpStatus(), status);
}

// Makes the object on a volume's top folder with the flag false, as the whole-volume cases do.
std::unique_ptr<Tarnwicker> OnVolume(const std::string& top, FileSystem& fs) {
    return std::make_unique<Tarnwicker>(FolderItem::Volume(top, fs), false);
}

// A volume "Media" whose database counts `count` and whose media folder holds `entries`
// entries, the database included.
std::unique_ptr<Tarnwicker> WithEntries(const std::string& root, FileSystem& fs, uint32_t count,
                                        int entries) {
    // The header of the record-less database carries the requested count, whatever the records
    // are.
    std::string media = MakeMediaFolder(MakeVolume(root, "Media"));
    WriteFileBytes(media + "/msmFMID.pmr", BuildDatabase({}, false, count));
    // Counting from 1 adds entries − 1 subfolders, so the database makes up the rest. For example,
    // entries 5 gives entry1 to entry4 plus msmFMID.pmr, and entries 1 gives the database alone.
    for (int i = 1; i < entries; ++i) MakeFolder(media + "/entry" + std::to_string(i));
    return OnVolume(root + "/Media", fs);
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, TarnwickerCheckTest,
    ::testing::Values(
        CheckCase{"NoVolume",
                  [](const std::string&, FaultInjectingFileSystem&) {
                      // With no volume and false, the verdict is "no volume" and the status is
                      // empty, since there is no name to show.
                      return std::make_unique<Tarnwicker>(std::nullopt, false);
                  },
                  "no volume", 0, false, ""},
        CheckCase{"NoFolderGiven",
                  [](const std::string&, FaultInjectingFileSystem&) {
                      // The same empty input with true gives the media-folder verdict instead.
                      return std::make_unique<Tarnwicker>(std::nullopt, true);
                  },
                  "no OMFI MediaFolder", 0, false, ""},
        CheckCase{"NoMediaFolder",
                  [](const std::string& root, FaultInjectingFileSystem& fs) {
                      // The volume exists, so the status carries its name, but databasefile stays
                      // unset because no media folder was found.
                      return OnVolume(MakeVolume(root, "Media"), fs);
                  },
                  "no OMFI MediaFolder", 0, false, "Media - 0 Files - - no OMFI MediaFolder"},
        CheckCase{"MediaFolderIsAFile",
                  [](const std::string& root, FaultInjectingFileSystem& fs) {
                      std::string top = MakeVolume(root, "Media");
                      // A plain file with the media folder's name is rejected like a missing
                      // folder.
                      WriteFileBytes(top + "/OMFI MediaFiles", "not a folder");
                      return OnVolume(top, fs);
                  },
                  "no OMFI MediaFolder", 0, false, "Media - 0 Files - - no OMFI MediaFolder"},
        CheckCase{"MediaFolderIsALink",
                  [](const std::string& root, FaultInjectingFileSystem& fs) {
                      // The link points to a real folder holding a valid database, yet it is still
                      // rejected, so that database is never reached.
                      std::string elsewhere = MakeFolder(root + "/elsewhere");
                      WriteDatabase(elsewhere + "/msmFMID.pmr", {});
                      std::string top = MakeVolume(root, "Media");
                      std::filesystem::create_directory_symlink(elsewhere,
                                                                top + "/OMFI MediaFiles");
                      return OnVolume(top, fs);
                  },
                  "no OMFI MediaFolder", 0, false, "Media - 0 Files - - no OMFI MediaFolder"},
        CheckCase{"NoDatabase",
                  [](const std::string& root, FaultInjectingFileSystem& fs) {
                      MakeMediaFolder(MakeVolume(root, "Media"));
                      return OnVolume(root + "/Media", fs);
                  },
                  "no Media Database", 0, true, "Media - 0 Files - - no Media Database"},
        CheckCase{"DatabaseCannotBeOpened",
                  [](const std::string& root, FaultInjectingFileSystem& fs) {
                      std::string media = MakeMediaFolder(MakeVolume(root, "Media"));
                      WriteFileBytes(media + "/msmFMID.pmr", BuildDatabase({}, false, 0));
                      // EACCES on opening for read gives "cannot read database". The count stays 0
                      // because the header is never read.
                      fs.FailOpenRead(media + "/msmFMID.pmr", EACCES);
                      return OnVolume(root + "/Media", fs);
                  },
                  "cannot read database", 0, true, "Media - 0 Files - - cannot read database"},
        // Count 3 needs 5 entries: the database and four others.
        CheckCase{"ExactlyCountPlusTwoEntries",
                  [](const std::string& root, FaultInjectingFileSystem& fs) {
                      // Count 3 with exactly 5 entries passes.
                      return WithEntries(root, fs, 3, 5);
                  },
                  "", 3, true, "Media - 3 Files -"},
        CheckCase{"OneEntryTooFew",
                  [](const std::string& root, FaultInjectingFileSystem& fs) {
                      // One entry short, and the count of 3 is still reported alongside the
                      // verdict.
                      return WithEntries(root, fs, 3, 4);
                  },
                  "database not up to date", 3, true,
                  "Media - 3 Files - - database not up to date"},
        CheckCase{"NegativeCountIsWrittenWithItsSign",
                  [](const std::string& root, FaultInjectingFileSystem& fs) {
                      // The header's 0xFFFFFFFE is read as signed, giving -2. Then -2 plus two is
                      // zero, so the database alone is entries enough and no verdict is given.
                      return WithEntries(root, fs, 0xFFFFFFFEu, 1);
                  },
                  "", -2, true, "Media - -2 Files -"},
        CheckCase{"AddedFolderShowsItsPath",
                  [](const std::string& root, FaultInjectingFileSystem& fs) {
                      std::string cuts = MakeFolder(root + "/Cuts");
                      // For an added folder the status starts with the folder's full path rather
                      // than a volume name.
                      return std::make_unique<Tarnwicker>(FolderItem::OnItsVolume(cuts, fs), true);
                  },
                  "no Media Database", 0, true, "{root}/Cuts - 0 Files - - no Media Database"}),
    [](const auto& test) { return std::string(test.param.label); });

TEST(TarnwickerTest, AddedFolderHasNoVolumeName) {
    TempFolder temp;
    std::string cuts = MakeFolder(temp.Path("Cuts"));
    WriteDatabase(cuts + "/msmFMID.pmr", {});
    MakeFolder(cuts + "/other");

    // The database with no records and one other folder make two entries, which is count 0 plus
    // two, so no verdict.
    Tarnwicker folder(FolderItem::OnItsVolume(cuts, RealFileSystem()), true);

    EXPECT_EQ(folder.Name(), "");
    EXPECT_FALSE(folder.myvolume);
    EXPECT_EQ(folder.error, "");
    EXPECT_EQ(folder.DumpStatus(), cuts + " - 0 Files -");
}

TEST(TarnwickerTest, StatusLineCarriesCountSizeAndVerdict) {
    TempFolder temp;
    std::string media = MakeMediaFolder(MakeVolume(temp.path(), "Media"));
    // One record present (its name is not one the folder scan takes), 340 counted.
    WriteFileBytes(media + "/Clip.mxf", "x");
    // Resizing sets the size to 1610612736 bytes, exactly 1.5 × 1073741824, without writing the
    // data. This gives the "1.5 GB" in the status.
    std::filesystem::resize_file(media + "/Clip.mxf", 1610612736);  // 1.5 GB, sparse
    // The entries here are Clip.mxf and the database, two against the 342 that a count of 340
    // needs, hence the verdict.
    WriteFileBytes(media + "/msmFMID.pmr",
                   BuildDatabase({{MobId(1), "Clip.mxf", "Spot30"}}, false, 340));

    Tarnwicker folder(FolderItem::Volume(temp.Path("Media"), RealFileSystem()), false);
    folder.ReadDatabase();

    ASSERT_EQ(folder.MediaFiles.size(), 1u);
    EXPECT_EQ(folder.DumpStatus(), "Media - 340 Files 1.5 GB - database not up to date");
}

TEST(TarnwickerTest, MissingFileIsReportedAfterRead) {
    TempFolder temp;
    TestVolume volume =
        BuildOmfiVolume(temp.path(), "Media", {{"A.omf", "Spot30"}, {"B.omf", "Spot30"}});
    // With B.omf removed, the remaining entries are A.omf, the database, the index and notes. Four
    // entries is count 2 plus two, so construction passes and only ReadDatabase can report the
    // loss.
    WriteFileBytes(volume.MediaPath("msmMMOB.mdb"), "index");
    WriteFileBytes(volume.MediaPath("notes"), "spare entry");
    std::filesystem::remove(volume.MediaPath("B.omf"));

    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);
    ASSERT_EQ(folder.error, "");
    folder.ReadDatabase();

    // ReadDatabase replaces the empty verdict once a listed file is absent from the media folder.
    EXPECT_EQ(folder.error, "files missing");
    const std::string status = folder.DumpStatus();
    // " - files missing" is 16 characters, so this checks the verdict closes the status line.
    EXPECT_EQ(status.substr(status.size() - 16), " - files missing");
}

TEST(TarnwickerTest, FilesForProjectIgnoreCaseKeepOrderAndShareObjects) {
    TempFolder temp;
    // Names the folder scan does not take, so the catalogue is the records alone.
    TestVolume volume = BuildOmfiVolume(
        temp.path(), "Media",
        {{"1.mxf", "Spot30"}, {"2.mxf", "Trailer"}, {"3.mxf", "SPOT30"}, {"4.mxf", "spot30"}});
    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);
    folder.ReadDatabase();
    ASSERT_EQ(folder.MediaFiles.size(), 4u);

    // An empty project name selects every file.
    MediaFileList all = folder.GetFilesForProject("");
    // The returned list holds the same objects in catalogue order.
    EXPECT_EQ(all, folder.MediaFiles);  // the same objects, in catalogue order

    // Matching ignores case, so "sPoT30" matches Spot30, SPOT30 and spot30, and the results keep
    // the catalogue order of indexes 0, 2 and 3.
    MediaFileList spot = folder.GetFilesForProject("sPoT30");
    ASSERT_EQ(spot.size(), 3u);
    EXPECT_EQ(spot[0], folder.MediaFiles[0]);
    EXPECT_EQ(spot[1], folder.MediaFiles[2]);
    EXPECT_EQ(spot[2], folder.MediaFiles[3]);
    EXPECT_EQ(Projects(folder.GetFilesForProject("trailer")), std::vector<Bytes>{"Trailer"});

    // Only whole names match: "Spot3" is not a prefix match for Spot30.
    EXPECT_TRUE(folder.GetFilesForProject("Spot3").empty());
    EXPECT_TRUE(folder.GetFilesForProject("Nowhere").empty());
}

TEST(TarnwickerTest, ProjectListIsSortedIgnoringCase) {
    TempFolder temp;
    std::string media = MakeMediaFolder(MakeVolume(temp.path(), "Media"));
    Tarnwicker folder(FolderItem::Volume(temp.Path("Media"), RealFileSystem()), false);

    // With an empty catalogue both queries give empty results, including the all-files query.
    EXPECT_TRUE(folder.GetProjectList().empty());
    EXPECT_TRUE(folder.GetFilesForProject("").empty());

    folder.projectdict.Set("Zulu", "Zulu");
    folder.projectdict.Set("alpha", "alpha");
    folder.projectdict.Set("Beta", "Beta");
    // Sorting ignores case, so "alpha" comes before "Beta" even though uppercase sorts first by
    // byte value.
    EXPECT_EQ(folder.GetProjectList(), (std::vector<Bytes>{"alpha", "Beta", "Zulu"}));
}

TEST(TarnwickerTest, ProjectListGivesValuesNotKeys) {
    Tarnwicker folder(std::nullopt, false);
    folder.projectdict.Set("Spot30_sifted", "Trailer[Spot30_sifted]");
    folder.projectdict.Set("OMFI MediaFiles", "Alpha[OMFI MediaFiles]");
    // Keys match ignoring case, so this replaces the first entry's value rather than adding a
    // third.
    folder.projectdict.Set("SPOT30_SIFTED", "Spot30[Spot30_sifted]");  // same key, new value

    // The list holds the values, sorted, and "Alpha[OMFI MediaFiles]" leads because it sorts
    // before "Spot30[Spot30_sifted]".
    EXPECT_EQ(folder.GetProjectList(),
              (std::vector<Bytes>{"Alpha[OMFI MediaFiles]", "Spot30[Spot30_sifted]"}));
}

}  // namespace
}  // namespace mt
