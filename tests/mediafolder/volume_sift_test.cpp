// Sifting every project of a media folder into a folder of its own.

#include <cerrno>
#include <filesystem>

#include <cstring>

#include <gtest/gtest.h>

#include "fixtures/database_builders.h"
#include "fixtures/fake_window.h"
#include "fixtures/fault_injecting_file_system.h"
#include "fixtures/media_files.h"
#include "fixtures/temp_folder.h"
#include "fixtures/tree_snapshot.h"
#include "fixtures/volume_builder.h"
#include "fixtures/worker_log.h"
#include "mediafolder/tarnwicker.h"

namespace mt {
namespace {

using namespace fixtures;

// Each test gets a fresh temporary folder for its volumes and a HookRecorder. The messages it
// records are the ones raised to the user, and the list stays empty when a sift meets no failure.
class VolumeSiftTest : public ::testing::Test {
protected:
    TempFolder temp;
    HookRecorder hooks;
};

TEST_F(VolumeSiftTest, MovesEveryProjectIntoItsFolder) {
    // Three files fall into two projects; Spot30 holds A and C, so one folder must take two files.
    TestVolume volume = BuildOmfiVolume(
        temp.path(), "Media", {{"A.omf", "Spot30"}, {"B.omf", "Trailer"}, {"C.omf", "Spot30"}});
    // Contents are summed before the sift and compared after it, so a move that changed or lost
    // any file's bytes fails the last check.
    const auto sums = ContentChecksums(SnapshotTree(volume.top));
    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);
    FakeStatusLabel label;
    folder.label = &label;

    // No ReadDatabase call comes before this, so Sift itself must read the catalogue first.
    folder.Sift();

    EXPECT_TRUE(folder.Scanned());  // read first, since it was not
    EXPECT_EQ(ListFolder(volume.MediaPath("Spot30_sifted")),
              (std::vector<std::string>{"A.omf", "C.omf"}));
    EXPECT_EQ(ListFolder(volume.MediaPath("Trailer_sifted")), std::vector<std::string>{"B.omf"});
    EXPECT_FALSE(PathExists(volume.MediaPath("A.omf")));
    // Only the two new folders and the database remain at the top of the media folder.
    EXPECT_EQ(ListFolder(volume.media),
              (std::vector<std::string>{"Spot30_sifted", "Trailer_sifted", "msmFMID.pmr"}));
    EXPECT_EQ(ContentChecksums(SnapshotTree(volume.top)), sums);

    // A line for each file moved, projects in sorted order.
    auto moved = [&](const std::string& name, const std::string& into) {
        // Each log line names the source, the destination and the size. The size is read from the
        // file at its destination after the sift.
        const std::string to = volume.MediaPath(into + "/" + name);
        return "Moved " + volume.MediaPath(name) + " to " + to + ", " +
               std::to_string(std::filesystem::file_size(to)) + " bytes";
    };
    // Spot30 sorts before Trailer, so A and C are logged before B, although B lies between them on
    // disk.
    EXPECT_EQ(LogOf(folder),
              (std::vector<std::string>{" Sift Volume Media", moved("A.omf", "Spot30_sifted"),
                                        moved("C.omf", "Spot30_sifted"),
                                        moved("B.omf", "Trailer_sifted"), " end "}));
    EXPECT_TRUE(hooks.messages.empty());
    // Projects in sorted order, each file once.
    EXPECT_EQ(label.texts, (std::vector<std::string>{"Sift A.omf", "Sift C.omf", "Sift B.omf"}));
}

// A volume with or without its database sifts into the same folders: those named after the
// projects the files belong to.
TEST_F(VolumeSiftTest, SameFoldersWithAndWithoutDatabase) {
    // Both passes must give the same tree; without a database, the projects are taken from the
    // files themselves.
    for (bool withDatabase : {true, false}) {
        SCOPED_TRACE(withDatabase ? "with database" : "without database");
        // A fresh scratch folder for each pass keeps the first pass's sifted folders out of the
        // second.
        TempFolder scratch;
        TestVolume volume = BuildOmfiVolume(
            scratch.path(), "Media",
            {{"A.omf", "Spot30"}, {"B.omf", "Trailer"}, {"C.omf", "Spot30"}, {"D.omf", ""}},
            withDatabase);
        Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);

        folder.Sift();

        std::vector<std::string> tree = ListTree(volume.media);
        // The database file is dropped from the listing because only one of the passes has it.
        std::erase(tree, "msmFMID.pmr");
        // D.omf has an empty project name, so its folder is the suffix alone, "_sifted".
        EXPECT_EQ(tree,
                  (std::vector<std::string>{"Spot30_sifted/", "Spot30_sifted/A.omf",
                                            "Spot30_sifted/C.omf", "Trailer_sifted/",
                                            "Trailer_sifted/B.omf", "_sifted/", "_sifted/D.omf"}));
        // Once WithoutDoneLines has removed the lines of finished work, only the header and end
        // remain, so neither pass logged an error.
        EXPECT_EQ(WithoutDoneLines(LogOf(folder)),
                  (std::vector<std::string>{" Sift Volume Media", " end "}));
        EXPECT_TRUE(hooks.messages.empty());
    }
}

TEST_F(VolumeSiftTest, NamelessProjectSiftsOnlyItsOwnFiles) {
    // The nameless project is mixed with named ones to check that "_sifted" takes A.mxf alone and
    // not every file.
    TestVolume volume = BuildOmfiVolume(temp.path(), "Media",
                                        {{"A.mxf", ""}, {"B.mxf", "Spot30"}, {"C.mxf", "Trailer"}});
    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);

    folder.Sift();

    EXPECT_EQ(ListFolder(volume.MediaPath("_sifted")), std::vector<std::string>{"A.mxf"});
    EXPECT_EQ(ListFolder(volume.MediaPath("Spot30_sifted")), std::vector<std::string>{"B.mxf"});
    EXPECT_EQ(ListFolder(volume.MediaPath("Trailer_sifted")), std::vector<std::string>{"C.mxf"});
    EXPECT_TRUE(hooks.messages.empty());
}

// On a volume that tells letter cases apart, a project's sifted folder is found in any case:
// one already there, and one made earlier in the same sift for the same project.
TEST_F(VolumeSiftTest, OneFolderPerProjectWhateverTheLetterCase) {
    TestVolume volume =
        BuildOmfiVolume(temp.path(), "Media", {{"A.omf", "spot30"}, {"B.omf", "Trailer"}});
    WriteMediaFile(volume.MediaPath("C.omf"), "Spot30", 300);  // not in the database
    // An upper-case folder made before the sift must be reused as Trailer's folder rather than get
    // a Trailer_sifted beside it.
    MakeFolder(volume.MediaPath("TRAILER_SIFTED"));
    ScriptedFileSystem fs(RealFileSystem());
    Tarnwicker folder(FolderItem::Volume(volume.top, fs), false);
    folder.ReadDatabase();
    // C's project is listed apart from "spot30", tagged with its folder in brackets, yet both end
    // up in one folder below.
    ASSERT_EQ(folder.GetProjectList(),
              (std::vector<Bytes>{"spot30", "Spot30[OMFI MediaFiles]", "Trailer"}));
    fs.SetScript({});

    folder.Sift();

    // C lands in spot30_sifted, the folder made for A earlier in the same sift, and B lands in the
    // existing TRAILER_SIFTED.
    EXPECT_EQ(
        ListTree(volume.media),
        (std::vector<std::string>{"TRAILER_SIFTED/", "TRAILER_SIFTED/B.omf", "msmFMID.pmr",
                                  "spot30_sifted/", "spot30_sifted/A.omf", "spot30_sifted/C.omf"}));
    EXPECT_TRUE(hooks.messages.empty());
    // The media folder is listed once for the whole sift.
    EXPECT_EQ(fs.CountCalls("List", volume.media), 1);
}

TEST_F(VolumeSiftTest, SiftedProjectNamesAreSkipped) {
    // A project whose name already ends in the suffix, in any letter case, is skipped: B.mxf stays
    // and no Old_SIFTED_sifted folder appears.
    TestVolume volume =
        BuildOmfiVolume(temp.path(), "Media", {{"A.mxf", "Spot30"}, {"B.mxf", "Old_SIFTED"}});
    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);

    folder.Sift();

    EXPECT_TRUE(PathExists(volume.MediaPath("Spot30_sifted/A.mxf")));
    EXPECT_TRUE(PathExists(volume.MediaPath("B.mxf")));
    EXPECT_FALSE(PathExists(volume.MediaPath("Old_SIFTED_sifted")));
    // The log has two lines, header and end; the skipped project adds no error line.
    EXPECT_EQ(WithoutDoneLines(LogOf(folder)).size(), 2u);
}

// A project whose folder cannot be had is left, named with the reason, and the sift goes on
// with the projects after it.
TEST_F(VolumeSiftTest, FileInPlaceOfAProjectFolderLeavesThatProjectOnly) {
    TestVolume volume = BuildOmfiVolume(
        temp.path(), "Media", {{"A.mxf", "Alpha"}, {"S.mxf", "Spot30"}, {"T.mxf", "Trailer"}});
    // A plain file already holds the name that Spot30's folder needs.
    WriteFileBytes(volume.MediaPath("Spot30_sifted"), "in the way");
    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);

    folder.Sift();

    // Alpha sorts before Spot30 and Trailer after it, so the sift went on both sides of the
    // project it left.
    EXPECT_TRUE(PathExists(volume.MediaPath("Alpha_sifted/A.mxf")));
    EXPECT_TRUE(PathExists(volume.MediaPath("S.mxf")));
    EXPECT_TRUE(PathExists(volume.MediaPath("Trailer_sifted/T.mxf")));
    // The blocking file is neither replaced nor altered.
    EXPECT_EQ(ReadFileBytes(volume.MediaPath("Spot30_sifted")), "in the way");
    const std::string why =
        "There is already a file with the project name " + volume.MediaPath("Spot30_sifted");
    EXPECT_EQ(hooks.messages, std::vector<std::string>{why});
    // The error is logged, and a closing line names each project left unsifted.
    EXPECT_EQ(WithoutDoneLines(LogOf(folder)),
              (std::vector<std::string>{" Sift Volume Media", "Error: " + why,
                                        "Projects left unsifted: Spot30", " end "}));
}

TEST_F(VolumeSiftTest, FoldersThatCannotBeCreatedAreNamedWithTheReason) {
    TestVolume volume =
        BuildOmfiVolume(temp.path(), "Media", {{"A.mxf", "Alpha"}, {"S.mxf", "Spot30"}});
    FaultInjectingFileSystem fs(RealFileSystem());
    // Every folder creation fails with EACCES, so no project gets a folder.
    fs.FailCreateFolder(EACCES);
    Tarnwicker folder(FolderItem::Volume(volume.top, fs), false);
    FakeProgressBar bar;
    folder.progress = &bar;

    folder.Sift();

    EXPECT_TRUE(PathExists(volume.MediaPath("A.mxf")));
    EXPECT_TRUE(PathExists(volume.MediaPath("S.mxf")));
    // Without a folder, no file move is even tried.
    EXPECT_EQ(fs.CountCalls("Rename"), 0);
    // One summary message counts both failed projects instead of giving one message each.
    EXPECT_EQ(
        hooks.messages,
        std::vector<std::string>{
            "2 projects were left unsifted: their folders could not be had. See the log tab."});
    // The reason appended to each log line is the system's text for the error number.
    const std::string denied = std::string(": ") + std::strerror(EACCES);
    EXPECT_EQ(WithoutDoneLines(LogOf(folder)),
              (std::vector<std::string>{
                  " Sift Volume Media",
                  "Could not create the folder " + volume.MediaPath("Alpha_sifted") + denied,
                  "Could not create the folder " + volume.MediaPath("Spot30_sifted") + denied,
                  "Projects left unsifted: Alpha, Spot30", " end "}));
    // The progress bar ends hidden.
    EXPECT_FALSE(bar.visible);
}

TEST_F(VolumeSiftTest, AddedFolderGetsProjectFoldersButKeepsItsFiles) {
    // This is an added folder, not a whole volume, holding two media files and its own database.
    const std::string cuts = MakeFolder(temp.Path("Cuts"));
    WriteMediaFile(cuts + "/A.mxf", "Spot30", 100);
    WriteMediaFile(cuts + "/B.mxf", "Trailer", 101);
    WriteDatabase(cuts + "/msmFMID.pmr",
                  {{MobId(1), "A.mxf", "Spot30"}, {MobId(2), "B.mxf", "Trailer"}});
    // Opened with OnItsVolume and true, the sift makes project folders inside cuts but moves no
    // file into them, as the checks below show.
    Tarnwicker folder(FolderItem::OnItsVolume(cuts, RealFileSystem()), true);
    FakeProgressBar bar;
    folder.progress = &bar;
    SteppingTicks ticks;

    folder.Sift();

    EXPECT_EQ(ListFolder(cuts), (std::vector<std::string>{"A.mxf", "B.mxf", "Spot30_sifted",
                                                          "Trailer_sifted", "msmFMID.pmr"}));
    EXPECT_TRUE(ListFolder(cuts + "/Spot30_sifted").empty());
    // The log header names the folder by its full path, where a volume is named by its volume
    // name.
    EXPECT_EQ(WithoutDoneLines(LogOf(folder)),
              (std::vector<std::string>{" Sift Folder " + cuts, " end "}));
    EXPECT_TRUE(hooks.messages.empty());
    // The bar must have been shown or hidden at least once, and the last change hides it.
    ASSERT_FALSE(bar.visibility.empty());
    EXPECT_FALSE(bar.visibility.back());
}

TEST_F(VolumeSiftTest, FolderWithoutProjectsLogsHeaderAndEnd) {
    // The volume has an empty media folder and no database.
    MakeMediaFolder(MakeVolume(temp.path(), "Media"));
    Tarnwicker folder(FolderItem::Volume(temp.Path("Media"), RealFileSystem()), false);

    folder.Sift();

    EXPECT_EQ(WithoutDoneLines(LogOf(folder)),
              (std::vector<std::string>{" Sift Volume Media", " end "}));
    // No project folder was made in the empty media folder.
    EXPECT_EQ(ListFolder(temp.Path("Media/OMFI MediaFiles")), std::vector<std::string>{});
}

TEST_F(VolumeSiftTest, ProgressCountsTheWholeCatalogue) {
    // 4 records of the one unsifted project, 6 files already sifted: 10 members.
    TestVolume volume = BuildOmfiVolume(
        temp.path(), "Media",
        {{"1.mxf", "Solo"}, {"2.mxf", "Solo"}, {"3.mxf", "Solo"}, {"4.mxf", "Solo"}});
    // Six files already in a sifted folder count in the catalogue but are not moved again.
    MakeFolder(volume.MediaPath("Old_sifted"));
    for (int i = 0; i < 6; ++i) {
        WriteMediaFile(volume.MediaPath("Old_sifted/o" + std::to_string(i) + ".omf"), "Old",
                       100 + i);
    }
    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);
    folder.ReadDatabase();
    // The catalogue holds 4 + 6 = 10 members.
    ASSERT_EQ(folder.MediaFiles.size(), 10u);
    FakeProgressBar bar;
    folder.progress = &bar;
    SteppingTicks ticks;

    folder.Sift();

    // Each of the four moves adds 100 / 10 = 10, so progress stops at 40 rather than reaching 100.
    EXPECT_EQ(bar.values, (std::vector<int>{10, 20, 30, 40}));
    ASSERT_FALSE(bar.visibility.empty());
    // The bar is shown at the start and hidden at the end.
    EXPECT_TRUE(bar.visibility.front());
    EXPECT_FALSE(bar.visibility.back());
    EXPECT_EQ(ListFolder(volume.MediaPath("Old_sifted")).size(), 6u);
}

TEST_F(VolumeSiftTest, SecondSiftWithoutScanMovesNothing) {
    TestVolume volume =
        BuildOmfiVolume(temp.path(), "Media", {{"A.omf", "Spot30"}, {"B.omf", "Trailer"}});
    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);
    // The first sift moves everything, and no scan comes between the two sifts.
    folder.Sift();
    const TreeSnapshot afterFirst = SnapshotTree(volume.top);

    folder.Sift();

    // The second sift changes nothing on disk.
    EXPECT_EQ(SnapshotTree(volume.top), afterFirst);
    EXPECT_EQ(WithoutDoneLines(LogOf(folder)),
              (std::vector<std::string>{" Sift Volume Media", " end "}));
    EXPECT_TRUE(hooks.messages.empty());
}

TEST_F(VolumeSiftTest, FileThatFailsToMoveIsLoggedAndTheRestGoOn) {
    TestVolume volume = BuildOmfiVolume(
        temp.path(), "Media", {{"A.mxf", "Spot30"}, {"B.mxf", "Spot30"}, {"C.mxf", "Trailer"}});
    FaultInjectingFileSystem fs(RealFileSystem());
    // The second rename fails. In sorted order A and B (Spot30) come before C (Trailer), so the
    // failing rename is B's move.
    fs.FailNthRename(2, EACCES);
    Tarnwicker folder(FolderItem::Volume(volume.top, fs), false);

    folder.Sift();

    // A, moved before the failure, and C, moved after it, are both in their folders.
    EXPECT_TRUE(PathExists(volume.MediaPath("Spot30_sifted/A.mxf")));
    EXPECT_TRUE(PathExists(volume.MediaPath("B.mxf")));
    EXPECT_TRUE(PathExists(volume.MediaPath("Trailer_sifted/C.mxf")));
    // The log line carries the numbered error, its text and the system's text for EACCES, followed
    // by the file's path.
    EXPECT_EQ(WithoutDoneLines(LogOf(folder)),
              (std::vector<std::string>{" Sift Volume Media",
                                        "Error 102: Access denied. (" +
                                            std::string(std::strerror(EACCES)) + ") " +
                                            volume.MediaPath("B.mxf"),
                                        " end "}));
    // A failed move gives a general message that points to the log rather than naming the file.
    EXPECT_EQ(hooks.messages, std::vector<std::string>{"There were some errors. See the log tab."});
}

TEST_F(VolumeSiftTest, SiftUsesTheCatalogueAlreadyRead) {
    TestVolume volume = BuildOmfiVolume(temp.path(), "Media", {{"A.mxf", "Spot30"}});
    Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);
    // The catalogue is read here, before Late.omf exists.
    folder.ReadDatabase();
    // Files that arrive after the read are not in the catalogue, so the sift leaves them.
    WriteMediaFile(volume.MediaPath("Late.omf"), "Spot30", 100);

    folder.Sift();

    EXPECT_TRUE(PathExists(volume.MediaPath("Spot30_sifted/A.mxf")));
    EXPECT_TRUE(PathExists(volume.MediaPath("Late.omf")));
}

// Records that name no media file are hostile: one that names a database file moves no
// database, and a project name that no folder can have (a NUL byte, 300 bytes) leaves that
// project alone while the others are sifted. Many records naming one file move it once.
TEST_F(VolumeSiftTest, HostileRecordsMoveNothingButTheirOwnFiles) {
    const std::string top = MakeVolume(temp.path(), "Media");
    const std::string media = MakeMediaFolder(top);
    for (const char* name : {"a.omf", "b.omf", "c.omf", "msmMMOB.mdb"}) {
        WriteFileWithoutTrailer(media + "/" + name, 500);
    }
    // The length is given so that the NUL byte and the rest of the name stay in the bytes.
    const Bytes nul("Bad\0Name", 8);
    // With the suffix added, 300 bytes is more than one name may hold on the file system, so
    // making the folder fails with ENAMETOOLONG.
    const Bytes longName(300, 'x');
    // Two records name database files, the second in a letter case other than the file on disk.
    // b.omf and c.omf belong to projects whose folders cannot be made.
    std::vector<DatabaseRecord> records = {
        {MobId(1), "a.omf", "Good"},       {MobId(2), "msmFMID.pmr", "Good"},
        {MobId(3), "MSMMMOB.MDB", "Good"}, {MobId(4), "b.omf", nul},
        {MobId(5), "c.omf", longName},
    };
    // A thousand more records name a.omf; it must still be moved only once.
    for (uint32_t i = 0; i < 1000; ++i) records.push_back({MobId(100 + i), "a.omf", "Good"});
    WriteDatabase(media + "/msmFMID.pmr", records);
    // The database bytes are kept to show that the sift neither moves nor rewrites the database.
    const auto database = ReadFileBytes(media + "/msmFMID.pmr");
    Tarnwicker folder(FolderItem::Volume(top, RealFileSystem()), false);

    folder.Sift();

    EXPECT_EQ(ReadFileBytes(media + "/msmFMID.pmr"), database);
    EXPECT_TRUE(PathExists(media + "/msmMMOB.mdb"));
    EXPECT_TRUE(PathExists(media + "/Good_sifted/a.omf"));
    EXPECT_TRUE(PathExists(media + "/b.omf"));
    EXPECT_TRUE(PathExists(media + "/c.omf"));
    // The log follows sorted project order. "Bad" sorts before "Good", which sorts before the run
    // of x, so the NUL name's failure comes first, then Good's two database errors, then the long
    // name.
    EXPECT_EQ(WithoutDoneLines(LogOf(folder)),
              (std::vector<std::string>{
                  " Sift Volume Media",
                  "Could not create the folder " + media + "/" + std::string(nul) +
                      "_sifted: Invalid name",
                  "Error: A media database is never moved " + media + "/msmFMID.pmr",
                  "Error: A media database is never moved " + media + "/MSMMMOB.MDB",
                  "Could not create the folder " + media + "/" + longName +
                      "_sifted: " + std::strerror(ENAMETOOLONG),
                  "Projects left unsifted: " + std::string(nul) + ", " + longName, " end "}));
}

}  // namespace
}  // namespace mt
