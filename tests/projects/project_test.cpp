// A project's status line, and its sift, unsift and copy.

#include "projects/project.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "fixtures/fake_window.h"
#include "fixtures/fault_injecting_file_system.h"
#include "fixtures/mac_metadata_builders.h"
#include "fixtures/media_files.h"
#include "fixtures/temp_folder.h"
#include "fixtures/tree_snapshot.h"
#include "fixtures/volume_builder.h"
#include "fixtures/worker_log.h"
#include "mediafolder/tarnwicker.h"

namespace mt {
namespace {

using namespace fixtures;

// Formats a file's size times `times` through Worker::MegaString, the same way the status line
// writes a total, so `times` = 2 gives the expected text for one file added twice.
std::string SizeText(const std::string& path, int times = 1) {
    return Worker::MegaString(static_cast<double>(std::filesystem::file_size(path)) * times);
}

// A volume "Media" read into its media folder object, with names the folder scan does not
// take, so that each file is catalogued once (from the database).
struct ReadVolume {
    TempFolder temp;
    TestVolume volume;
    std::shared_ptr<Tarnwicker> folder;

    // The file system is passed in so that a test can give a fault-injecting or scripted one,
    // which then sees the database read and every later operation on these records.
    explicit ReadVolume(const std::vector<MediaFileSpec>& files, FileSystem& fs) {
        volume = BuildOmfiVolume(temp.path(), "Media", files);
        folder = std::make_shared<Tarnwicker>(FolderItem::Volume(volume.top, fs), false);
        folder->ReadDatabase();
    }
    // The project holds the folder's own MediaFile objects, not copies, so a later RefreshFacts on
    // the folder changes what the project reports.
    ProjectPtr Project(const Bytes& name) {
        auto project = std::make_shared<mt::Project>(name);
        project->AddMediaFiles(folder->GetFilesForProject(name));
        return project;
    }
};

TEST(ProjectStatusTest, CountsFilesThatExistNow) {
    ReadVolume v({{"A.mxf", "Spot30"}, {"B.mxf", "Spot30"}}, RealFileSystem());
    const std::string a = v.volume.MediaPath("A.mxf");

    // A project with no files shows the count 0 and a dash in place of a size, has not moved, and
    // has an empty log.
    mt::Project empty("Spot30");
    EXPECT_EQ(empty.DumpStatus(), "Spot30 - 0 Files -");
    EXPECT_FALSE(empty.moved);
    EXPECT_EQ(empty.logstring, "");

    mt::Project one("Spot30");
    one.AddMediaFiles({v.folder->MediaFiles[0]});
    EXPECT_EQ(one.GetCount(), 1);
    EXPECT_EQ(one.DumpStatus(), "Spot30 - 1 Files " + SizeText(a));

    // Adding the same record twice keeps both entries, so the count is 2 and the size is twice the
    // file's size.
    mt::Project twice("Spot30");
    twice.AddMediaFiles({v.folder->MediaFiles[0]});
    twice.AddMediaFiles({v.folder->MediaFiles[0]});
    EXPECT_EQ(twice.MediaFiles.size(), 2u);
    EXPECT_EQ(twice.DumpStatus(), "Spot30 - 2 Files " + SizeText(a, 2));

    // A default-made MediaFile names no file, so it adds nothing to the count or the size.
    mt::Project noReference("Spot30");
    noReference.AddMediaFiles({std::make_shared<MediaFile>()});
    EXPECT_EQ(noReference.DumpStatus(), "Spot30 - 0 Files -");

    // The status line is a picture of the folder's last read: a file deleted since still
    // counts, until the next scan looks again.
    const std::string sizeOfA = SizeText(a);
    std::filesystem::remove(a);
    EXPECT_EQ(one.DumpStatus(), "Spot30 - 1 Files " + sizeOfA);
    // Only this rescan updates the facts the status line reads, so the deleted file drops out only
    // now.
    v.folder->RefreshFacts();
    EXPECT_EQ(one.DumpStatus(), "Spot30 - 0 Files -");
    // Both entries of `twice` are the one shared record, so the single refresh takes the count
    // from 2 to 0.
    EXPECT_EQ(twice.GetCount(), 0);

    // A record that no scan made asks the disk at every call.
    WriteFileBytes(a, "12345");
    auto handMade = std::make_shared<MediaFile>();
    // Only the file reference is copied, not the facts a scan fills in, so DumpStatus reads the
    // disk: 5 bytes after writing "12345", nothing after the file is removed.
    handMade->file = v.folder->MediaFiles[0]->file;
    mt::Project byHand("Spot30");
    byHand.AddMediaFiles({handMade});
    EXPECT_EQ(byHand.DumpStatus(), "Spot30 - 1 Files 5 Bytes");
    std::filesystem::remove(a);
    EXPECT_EQ(byHand.DumpStatus(), "Spot30 - 0 Files -");
}

TEST(ProjectStatusTest, AddKeepsOrderAndSharesObjects) {
    ReadVolume v({{"A.mxf", "Spot30"}, {"B.mxf", "Spot30"}, {"C.mxf", "Spot30"}}, RealFileSystem());
    ProjectPtr project = v.Project("Spot30");
    // Adding an empty list leaves the project as it was.
    project->AddMediaFiles({});
    ASSERT_EQ(project->MediaFiles.size(), 3u);
    // Pointer equality: each entry is the folder's object itself, in the folder's order.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(project->MediaFiles[i], v.folder->MediaFiles[i]);
}

// Where the files of the project lie before an operation, and where they must be after.
enum class Place { MediaFolder, SiftedFolder, Target };

struct OperationCase {
    const char* label;
    Place before;
    Place after;
    // Holds where the files lie before the run, the expected log header (with "{target}" in place
    // of the target path), the prefix of each label text, whether the run must set `moved`, and
    // the call that runs the operation.
    const char* header;       // without the date stamp; "{target}" for the target's path
    const char* labelPrefix;  // of the status texts
    // True for sift and unsift, false for both copy cases.
    bool setsMoved;
    std::function<void(Project&, const FolderItem& target)> run;
};

class ProjectOperationTest : public ::testing::TestWithParam<OperationCase> {
protected:
    TempFolder temp;
    HookRecorder hooks;
};

TEST_P(ProjectOperationTest, ActsOnEveryFileAndLogs) {
    const OperationCase& c = GetParam();
    // No database is written, so no scan is involved: the records are built by hand below and
    // point wherever `before` puts the files.
    TestVolume volume = BuildOmfiVolume(
        temp.path(), "Media", {{"A.mxf", "Spot30"}, {"B.mxf", "Spot30"}, {"C.mxf", "Spot30"}},
        /*withDatabase=*/false);
    const std::string sifted = volume.MediaPath("Spot30_sifted");
    const std::string target = temp.Path("Target");
    const std::vector<std::string> names = {"A.mxf", "B.mxf", "C.mxf"};
    // Cases that start sifted first move all three files into "<media>/Spot30_sifted", the folder
    // the sift would have made.
    if (c.before == Place::SiftedFolder) {
        MakeFolder(sifted);
        for (const auto& n : names) std::filesystem::rename(volume.MediaPath(n), sifted + "/" + n);
    }
    const std::string from = c.before == Place::SiftedFolder ? sifted : volume.media;
    std::map<std::string, std::optional<uint64_t>> sums;
    // Checksums taken before the run; after it they must turn up unchanged at the destination.
    for (const auto& n : names) sums[n] = Checksum(from + "/" + n);

    Project project("Spot30");
    for (const auto& n : names) {
        auto media = std::make_shared<MediaFile>();
        media->filename = n;
        media->project = "Spot30";
        media->file = FolderItem(from + "/" + n, volume.top, RealFileSystem());
        project.MediaFiles.push_back(media);
    }
    FakeProgressBar bar;
    FakeStatusLabel label;
    project.progress = &bar;
    project.label = &label;
    SteppingTicks ticks;

    // The target is used only by the copy cases; the sift and unsift lambdas ignore it.
    c.run(project, FolderItem::OnItsVolume(target, RealFileSystem()));

    const std::string to = c.after == Place::SiftedFolder ? sifted
                           : c.after == Place::Target     ? target
                                                          : volume.media;
    for (const auto& n : names) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Checksum(to + "/" + n), sums[n]);
        // A move leaves nothing behind; a copy leaves the source as it was.
        EXPECT_EQ(Checksum(from + "/" + n),
                  c.after == Place::Target ? sums[n] : std::optional<uint64_t>());
    }
    std::string header = c.header;
    // 8 is the length of "{target}", so only the placeholder is replaced by the target's path.
    if (auto at = header.find("{target}"); at != std::string::npos) header.replace(at, 8, target);
    // Each file done has its line: from, to, size.
    std::vector<std::string> expected{header};
    for (const auto& n : names) {
        // A copy logs "Copied" and a sift or unsift logs "Moved", each with the file's size at its
        // destination.
        const std::string verb = c.after == Place::Target ? "Copied " : "Moved ";
        expected.push_back(verb + from + "/" + n + " to " + to + "/" + n + ", " +
                           std::to_string(std::filesystem::file_size(to + "/" + n)) + " bytes");
    }
    expected.push_back(" end ");
    EXPECT_EQ(LogOf(project), expected);
    EXPECT_EQ(project.moved, c.setsMoved);
    // A run that succeeds shows no message box.
    EXPECT_TRUE(hooks.messages.empty());
    std::vector<std::string> texts;
    // One label text per file, in file order: the operation's prefix and then the file name.
    for (const auto& n : names) texts.push_back(c.labelPrefix + n);
    EXPECT_EQ(label.texts, texts);
    // 1/3, 2/3, then exactly the whole on the last file; then the bar goes.
    EXPECT_EQ(bar.values, (std::vector<int>{33, 66, 100}));
    EXPECT_EQ(bar.visibility.back(), false);
}

// The last case copies files that lie in the sifted folder, so a copy reads from wherever a record
// points. Each test is named after its case's label.
INSTANTIATE_TEST_SUITE_P(
    Operations, ProjectOperationTest,
    ::testing::Values(
        OperationCase{"Sift", Place::MediaFolder, Place::SiftedFolder, " Sift Project Spot30",
                      "Sift ", true, [](Project& p, const FolderItem&) { p.SiftProject(); }},
        OperationCase{"Unsift", Place::SiftedFolder, Place::MediaFolder, " Unsift Project Spot30",
                      "Unsift ", true, [](Project& p, const FolderItem&) { p.UnsiftProject(); }},
        OperationCase{"Copy", Place::MediaFolder, Place::Target, " Copy Project Spot30 to {target}",
                      "Copy ", false,
                      [](Project& p, const FolderItem& into) { p.CopyProject(into); }},
        OperationCase{"CopyFromSiftedFolder", Place::SiftedFolder, Place::Target,
                      " Copy Project Spot30 to {target}", "Copy ", false,
                      [](Project& p, const FolderItem& into) { p.CopyProject(into); }}),
    [](const auto& test) { return std::string(test.param.label); });

// The second volume's files carry the project as "spot30" and it already has a "SPOT30_sifted"
// folder. The project asked for as "Spot30" still gets all five files, and the sift uses that
// existing folder, not a new one.
TEST(ProjectSiftTest, OneLookAtEachMediaFolderFindsTheFolderInAnyCase) {
    TempFolder temp;
    HookRecorder hooks;
    ScriptedFileSystem fs(RealFileSystem());
    TestVolume one = BuildOmfiVolume(
        temp.path(), "One", {{"A.mxf", "Spot30"}, {"B.mxf", "Spot30"}, {"C.mxf", "Spot30"}});
    TestVolume two =
        BuildOmfiVolume(temp.path(), "Two", {{"D.mxf", "spot30"}, {"E.mxf", "spot30"}});
    MakeFolder(two.MediaPath("SPOT30_sifted"));
    Project project("Spot30");
    for (const TestVolume* volume : {&one, &two}) {
        Tarnwicker folder(FolderItem::Volume(volume->top, fs), false);
        folder.ReadDatabase();
        project.AddMediaFiles(folder.GetFilesForProject("Spot30"));
    }
    ASSERT_EQ(project.MediaFiles.size(), 5u);
    fs.SetScript({});

    project.SiftProject();

    // The catalogue file msmFMID.pmr stays in the media folder; only the project's files move.
    EXPECT_EQ(
        ListTree(one.media),
        (std::vector<std::string>{"Spot30_sifted/", "Spot30_sifted/A.mxf", "Spot30_sifted/B.mxf",
                                  "Spot30_sifted/C.mxf", "msmFMID.pmr"}));
    EXPECT_EQ(ListTree(two.media),
              (std::vector<std::string>{"SPOT30_sifted/", "SPOT30_sifted/D.mxf",
                                        "SPOT30_sifted/E.mxf", "msmFMID.pmr"}));
    EXPECT_TRUE(hooks.messages.empty());
    // Three files share this media folder, yet it is listed once during the sift, and the same
    // holds for the second volume.
    EXPECT_EQ(fs.CountCalls("List", one.media), 1);
    EXPECT_EQ(fs.CountCalls("List", two.media), 1);
}

// Sound Designer II files keep their project in resource "OMF1" 1000 of the fork; here the
// fork and the type are extended attributes, and the copy goes to a card that takes none.
TEST(ProjectCopyTest, CopyOntoAVolumeWithoutAttributesReadsBackWithItsProjects) {
    TempFolder temp;
    // The Finder info and the resource fork are stored here as user extended attributes, so
    // without them the test cannot run.
    if (!SupportsUserAttributes(temp.path())) GTEST_SKIP() << "no user xattrs here";
    HookRecorder hooks;
    const std::string media = MakeMediaFolder(MakeVolume(temp.path(), "Media"));
    // Each Sound Designer II file gets Finder type and creator codes and a resource fork whose
    // OMF1 1000 resource holds 12 zero bytes followed by the project field.
    auto sd2 = [&](const std::string& name, const Bytes& project) {
        WriteFileWithoutTrailer(media + "/" + name, 3000, static_cast<unsigned>(name.size()));
        SetFinderInfoAttribute(media + "/" + name, "Sd2f", "Sd2a");
        SetResourceForkAttribute(
            media + "/" + name,
            BuildResourceFork({{"OMF1", 1000, Bytes(12, '\0') + ProjectField(project), {}}}));
    };
    sd2("Spot30 A1.sd2", "Spot30");
    sd2("Spot30 A2.sd2", "Spot30");
    sd2("Trailer A1.sd2", "Trailer");
    WriteMediaFile(media + "/Spot30 V1.omf", "Spot30", 4000);
    const std::string card = MakeFolder(temp.Path("Card"));
    FaultInjectingFileSystem fs(RealFileSystem());
    // Writing attributes under the card fails, so the copy must keep the Finder info and forks
    // some other way; the listing below shows them as "._" companion files.
    fs.RefuseAttributesBelow(card);
    Tarnwicker folder(FolderItem::Volume(temp.Path("Media"), fs), false);
    folder.ReadDatabase();
    // Project names carry the folder they were found in as a bracketed suffix, and the project is
    // asked for by that full name.
    ASSERT_EQ(folder.GetProjectList(),
              (std::vector<Bytes>{"Spot30[OMFI MediaFiles]", "Trailer[OMFI MediaFiles]"}));
    Project project("Spot30[OMFI MediaFiles]");
    project.AddMediaFiles(folder.GetFilesForProject(project.projectname));
    // Two Sound Designer II files and the OMF file; the Trailer file is left out.
    ASSERT_EQ(project.MediaFiles.size(), 3u);

    project.CopyProject(FolderItem::OnItsVolume(card, fs));

    EXPECT_TRUE(hooks.messages.empty());
    EXPECT_EQ(ListCopies(card),
              (std::vector<std::string>{"._Spot30 A1.sd2", "._Spot30 A2.sd2", "Spot30 A1.sd2",
                                        "Spot30 A2.sd2", "Spot30 V1.omf"}));
    Tarnwicker copied(FolderItem::OnItsVolume(card, RealFileSystem()), true);
    copied.ReadDatabase();
    // Read from the card, the same project is named after the card's folder.
    EXPECT_EQ(copied.GetProjectList(), std::vector<Bytes>{"Spot30[Card]"});
    ASSERT_EQ(copied.MediaFiles.size(), 3u);
    for (const auto& copy : copied.MediaFiles) {
        // Each copy still carries Spot30, so the project field made it onto the card even though
        // the card takes no attributes.
        EXPECT_EQ(copy->fileproject, "Spot30") << copy->filename;
    }
    // The sizes match only if the fork data written to the card counts in the copies' sizes.
    EXPECT_EQ(copied.GetSize(), project.GetSize()) << "the forks count in the sizes too";
}

// A long file is copied in pieces, and the window gets its turn between them: the bar
// moves within the file and the event loop runs before the copy has its name.
TEST(ProjectCopyTest, LongFileYieldsBetweenItsPieces) {
    TempFolder temp;
    HookRecorder hooks;
    // Long.mxf is 3.5 MiB. The bar values below show it is copied in four pieces, 1 MiB each and
    // then a half.
    ReadVolume v({{"Long.mxf", "Spot30", 3 * 1024 * 1024 + 512 * 1024}, {"Short.mxf", "Spot30"}},
                 RealFileSystem());
    ProjectPtr project = v.Project("Spot30");
    const std::string target = v.temp.Path("Target");
    int yieldsDuringTheLongCopy = 0;
    // A yield that comes before Long.mxf exists under its final name came during its copy.
    CurrentHooks().yield = [&] {
        ++hooks.yields;
        if (!PathExists(target + "/Long.mxf")) ++yieldsDuringTheLongCopy;
    };
    FakeProgressBar bar;
    project->progress = &bar;
    SteppingTicks ticks;

    project->CopyProject(FolderItem::OnItsVolume(target, RealFileSystem()));

    EXPECT_EQ(ListCopies(target), (std::vector<std::string>{"Long.mxf", "Short.mxf"}));
    // Four pieces leave three gaps between them, so there must be at least three yields.
    EXPECT_GE(yieldsDuringTheLongCopy, 3);
    // 1, 2 and 3 of 3.5 pieces of the first of two files, its end, then the second file.
    EXPECT_EQ(bar.values, (std::vector<int>{14, 28, 42, 50, 100}));
    EXPECT_TRUE(hooks.messages.empty());
}

class ProjectGuardTest : public ::testing::Test {
protected:
    HookRecorder hooks;
};

TEST_F(ProjectGuardTest, MovedProjectRefusesSiftAndUnsiftButNotCopy) {
    ReadVolume v({{"A.mxf", "Spot30"}, {"B.mxf", "Spot30"}}, RealFileSystem());
    ProjectPtr project = v.Project("Spot30");
    FakeProgressBar bar;
    project->progress = &bar;
    project->SiftProject();
    ASSERT_TRUE(project->moved);
    ASSERT_TRUE(hooks.messages.empty());
    const TreeSnapshot afterSift = SnapshotTree(v.volume.top);
    // The number of visibility calls is kept so that the check below can show a refused sift never
    // touches the bar.
    const size_t barCalls = bar.visibility.size();

    project->SiftProject();
    // A second sift is refused with a box and a one-line error between the usual header and end
    // lines.
    EXPECT_EQ(hooks.messages, std::vector<std::string>{"Project has already been sifted"});
    EXPECT_EQ(WithoutDoneLines(LogOf(*project)),
              (std::vector<std::string>{" Sift Project Spot30",
                                        "Error: Project has already been sifted", " end "}));
    EXPECT_EQ(bar.visibility.size(), barCalls);  // no progress for a refusal

    project->UnsiftProject();
    EXPECT_EQ(hooks.messages.back(), "Project has allready been unsifted");
    EXPECT_EQ(WithoutDoneLines(LogOf(*project)),
              (std::vector<std::string>{" Unsift Project Spot30",
                                        "Error: Project has already been unsifted", " end "}));
    // Neither refusal moved anything on disk.
    EXPECT_EQ(SnapshotTree(v.volume.top), afterSift);
    EXPECT_TRUE(project->moved);

    // Copy ignores the guard. The records still name the files where the scan found them,
    // so there is nothing to copy until a new scan, and that is no error.
    hooks.messages.clear();
    const std::string target = v.temp.Path("Target");
    // The records still point into the media folder, where the files no longer are, so the copy
    // finds nothing to copy and logs no error.
    project->CopyProject(FolderItem::OnItsVolume(target, RealFileSystem()));
    EXPECT_EQ(WithoutDoneLines(LogOf(*project)),
              (std::vector<std::string>{" Copy Project Spot30 to " + target, " end "}));
    EXPECT_TRUE(hooks.messages.empty());
    EXPECT_EQ(SnapshotTree(v.volume.top), afterSift);
}

TEST_F(ProjectGuardTest, UnsiftAlsoMarksTheProjectMoved) {
    mt::Project project("Empty");
    // Even with no files, an unsift sets `moved`, so the sift after it is refused.
    project.UnsiftProject();
    EXPECT_TRUE(project.moved);
    EXPECT_EQ(LogOf(project), (std::vector<std::string>{" Unsift Project Empty", " end "}));
    project.SiftProject();
    EXPECT_EQ(hooks.messages, std::vector<std::string>{"Project has already been sifted"});
}

TEST_F(ProjectGuardTest, CopyNeverMarksTheProjectMoved) {
    TempFolder temp;
    mt::Project project("Empty");
    // Two copies in a row leave `moved` false, so the sift after them runs with no refusal and no
    // error line.
    project.CopyProject(FolderItem::OnItsVolume(temp.path(), RealFileSystem()));
    project.CopyProject(FolderItem::OnItsVolume(temp.path(), RealFileSystem()));
    EXPECT_FALSE(project.moved);
    project.SiftProject();
    EXPECT_TRUE(hooks.messages.empty());
    EXPECT_EQ(LogOf(project), (std::vector<std::string>{" Sift Project Empty", " end "}));
}

TEST(ProjectFailureTest, OneFailingFileAmongManyGivesOneLineAndOneBoxAtTheEnd) {
    FaultInjectingFileSystem fs(RealFileSystem());
    // The third rename fails with EACCES. Files are moved in order 1 to 5, so 3.mxf is the one
    // left in the media folder.
    fs.FailNthRename(3, EACCES);
    ReadVolume v({{"1.mxf", "Spot30"},
                  {"2.mxf", "Spot30"},
                  {"3.mxf", "Spot30"},
                  {"4.mxf", "Spot30"},
                  {"5.mxf", "Spot30"}},
                 fs);
    ProjectPtr project = v.Project("Spot30");
    HookRecorder hooks;
    // What the caller will find when the box comes up.
    std::string logAtBox;
    bool movedAtBox = false;
    // The hook records the log and `moved` at the moment the box appears, to show that both are
    // final before the user sees the box.
    CurrentHooks().messageBox = [&](const std::string& text) {
        hooks.messages.push_back(text);
        logAtBox = project->logstring;
        movedAtBox = project->moved;
    };
    const auto sums = ContentChecksums(SnapshotTree(v.volume.top));

    project->SiftProject();

    EXPECT_EQ(ListFolder(v.volume.MediaPath("Spot30_sifted")),
              (std::vector<std::string>{"1.mxf", "2.mxf", "4.mxf", "5.mxf"}));
    EXPECT_TRUE(PathExists(v.volume.MediaPath("3.mxf")));
    // The failed rename lost no bytes: every file's content is unchanged wherever it now lies.
    EXPECT_EQ(ContentChecksums(SnapshotTree(v.volume.top)), sums);
    EXPECT_EQ(WithoutDoneLines(LogOf(*project)),
              (std::vector<std::string>{" Sift Project Spot30",
                                        "Error 102: Access denied. (" +
                                            std::string(std::strerror(EACCES)) + ") " +
                                            v.volume.MediaPath("3.mxf"),
                                        " end "}));
    // Only one summary box comes, at the end, not one box per failure.
    EXPECT_EQ(hooks.messages, std::vector<std::string>{"There were some errors. See the log tab."});
    EXPECT_EQ(logAtBox, project->logstring);
    EXPECT_TRUE(movedAtBox);
}

TEST(ProjectFailureTest, CopyIntoFolderThatHoldsSomeFilesKeepsThemAndCopiesTheRest) {
    HookRecorder hooks;
    ReadVolume v({{"A.mxf", "Spot30"}, {"B.mxf", "Spot30"}, {"C.mxf", "Spot30"}}, RealFileSystem());
    const std::string target = MakeFolder(v.temp.Path("Target"));
    // B.mxf is already in the target with other content.
    WriteFileBytes(target + "/B.mxf", "older copy");
    ProjectPtr project = v.Project("Spot30");

    project->CopyProject(FolderItem::OnItsVolume(target, RealFileSystem()));

    EXPECT_EQ(Checksum(target + "/A.mxf"), Checksum(v.volume.MediaPath("A.mxf")));
    // The existing file is not overwritten; the log names the source path of B.mxf, and the copy
    // goes on with C.mxf.
    EXPECT_EQ(ReadFileBytes(target + "/B.mxf"), "older copy");
    EXPECT_EQ(Checksum(target + "/C.mxf"), Checksum(v.volume.MediaPath("C.mxf")));
    EXPECT_EQ(ListCopies(target), (std::vector<std::string>{"A.mxf", "B.mxf", "C.mxf"}));
    EXPECT_EQ(WithoutDoneLines(LogOf(*project)),
              (std::vector<std::string>{
                  " Copy Project Spot30 to " + target,
                  "File exists already on destination " + v.volume.MediaPath("B.mxf"), " end "}));
    EXPECT_EQ(hooks.messages, std::vector<std::string>{"There were some errors. See the log tab."});
    EXPECT_FALSE(project->moved);
}

TEST(ProjectFailureTest, CopyThatRunsOutOfSpaceLeavesNoPartialFile) {
    HookRecorder hooks;
    FaultInjectingFileSystem fs(RealFileSystem());
    ReadVolume v({{"A.mxf", "Spot30", 4000}, {"B.mxf", "Spot30", 4000}}, fs);
    const std::string target = MakeFolder(v.temp.Path("Target"));
    ProjectPtr project = v.Project("Spot30");
    // Writes fail once more than 5000 bytes have been written, so A (4000 bytes) fits and B fails
    // partway through.
    fs.FailWritesAfter(5000);

    project->CopyProject(FolderItem::OnItsVolume(target, fs));

    // The first fits, the second does not; no half-written file is left under any name.
    EXPECT_EQ(ListCopies(target), std::vector<std::string>{"A.mxf"});
    EXPECT_EQ(Checksum(target + "/A.mxf"), Checksum(v.volume.MediaPath("A.mxf")));
    const auto log = WithoutDoneLines(LogOf(*project));
    // Four lines: the header, B's error, the history error and the end line.
    ASSERT_EQ(log.size(), 4u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[1].rfind("Error: ", 0), 0u) << log[1];
    // The error line ends with a space and the source path of B.mxf.
    EXPECT_EQ(log[1].substr(log[1].size() - v.volume.MediaPath("B.mxf").size() - 1),
              " " + v.volume.MediaPath("B.mxf"));
    // Nor is the history, and the log says so; no half-written generation is left.
    EXPECT_EQ(log[2].rfind("The hash history of the copy could not be written: ", 0), 0u) << log[2];
    // No generation file is left in the history folder after the history write failed.
    EXPECT_EQ(ListFolder(target + "/ascmhl"), std::vector<std::string>{});
    // The two failures still give just one box.
    EXPECT_EQ(hooks.messages.size(), 1u);
}

}  // namespace
}  // namespace mt
