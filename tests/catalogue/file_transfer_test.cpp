// Sifting, unsifting and copying single media files, with the messages they leave.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue/folder_item_extension.h"
#include "catalogue/media_file.h"
#include "fixtures/fault_injecting_file_system.h"
#include "fixtures/mac_metadata_builders.h"
#include "fixtures/media_files.h"
#include "fixtures/temp_folder.h"
#include "platform/mac/apple_double.h"
#include "platform/mac/resource_fork.h"

namespace mt {
namespace {

using fixtures::Checksum;
using fixtures::ListFolder;
using fixtures::ListTree;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets a fresh temporary folder holding a volume named Media and its media folder; the
// media folder's path is what the sift and unsift expectations are written against.
class TransferTest : public ::testing::Test {
protected:
    // A media file record for volume/relative, as the folder scan makes it.
    MediaFilePtr Record(const std::string& relative, const Bytes& project, FileSystem& fs) {
        // Builds the record through the given file system, so a fault-injecting one passed here is
        // the one the record's sift, unsift and copy go through in the tests below.
        auto file = std::make_shared<MediaFile>();
        file->file = fixtures::ItemOnVolume(volume, relative, fs);
        file->filename = file->file->Name();
        file->project = project;
        return file;
    }
    // Writes size bytes made from seed; files with different seeds get different checksums, which
    // is how the tests tell a moved or kept file from another one. Returns the full path that
    // expected messages end with.
    std::string Put(const std::string& relative, size_t size = 1000, unsigned seed = 1) {
        const std::string path = volume + "/" + relative;
        fixtures::WriteFileWithoutTrailer(path, size, seed);
        return path;
    }
    std::string InMedia(const std::string& relative) const { return media + "/" + relative; }

    // temp is declared before volume and media because their initializers use it in that order:
    // volume from temp's path, media from volume.
    fixtures::TempFolder temp;
    std::string volume = fixtures::MakeVolume(temp.path(), "Media");
    std::string media = fixtures::MakeMediaFolder(volume);
};

// --- Sifting

TEST_F(TransferTest, SiftMakesTheProjectFolderAndReusesIt) {
    const std::string a = Put("OMFI MediaFiles/a.omf", 1000, 1);
    const std::string b = Put("OMFI MediaFiles/b.omf", 2000, 2);
    const auto sumA = Checksum(a), sumB = Checksum(b);

    // Both records name the same project: the first sift must create Spot30_sifted, and the second
    // must reuse that folder rather than fail on it.
    auto first = Record("OMFI MediaFiles/a.omf", "Spot30", RealFileSystem());
    first->SiftFile();
    EXPECT_EQ(first->error, "");
    auto second = Record("OMFI MediaFiles/b.omf", "Spot30", RealFileSystem());
    second->SiftFile();
    EXPECT_EQ(second->error, "");

    EXPECT_THAT(ListTree(media),
                ElementsAre("Spot30_sifted/", "Spot30_sifted/a.omf", "Spot30_sifted/b.omf"));
    EXPECT_EQ(Checksum(InMedia("Spot30_sifted/a.omf")), sumA);
    EXPECT_EQ(Checksum(InMedia("Spot30_sifted/b.omf")), sumB);
    // Sifting moves the file on disk but leaves the record's filename and its file's path as they
    // were.
    EXPECT_EQ(first->filename, "a.omf") << "the record is left as it was";
    EXPECT_EQ(first->file->ShellPath(), a);
}

// The folder name is the project followed by _sifted, so an empty project gives a folder named
// just _sifted.
TEST_F(TransferTest, EmptyProjectSiftsIntoUnderscoreSifted) {
    Put("OMFI MediaFiles/a.omf");
    auto file = Record("OMFI MediaFiles/a.omf", "", RealFileSystem());
    file->SiftFile();
    EXPECT_EQ(file->error, "");
    EXPECT_THAT(ListTree(media), ElementsAre("_sifted/", "_sifted/a.omf"));
}

TEST_F(TransferTest, FileFoundByTheScanSiftsIntoItsProjectsFolder) {
    // The scan shows the file under its project and the folder it was found in; its sifted
    // folder is named after the project alone.
    Put("OMFI MediaFiles/a.omf");
    Put("OMFI MediaFiles/b.omf", 1000, 2);
    // The scan's project carries the found folder in brackets; the sifted folder name comes from
    // fileproject, so Spot30 gives Spot30_sifted and an empty fileproject gives _sifted.
    auto scanned = Record("OMFI MediaFiles/a.omf", "Spot30[OMFI MediaFiles]", RealFileSystem());
    scanned->fileproject = "Spot30";
    auto nameless = Record("OMFI MediaFiles/b.omf", "[OMFI MediaFiles]", RealFileSystem());
    nameless->fileproject = "";
    EXPECT_EQ(scanned->SiftedFolderName(), "Spot30_sifted");

    scanned->SiftFile();
    nameless->SiftFile();

    EXPECT_EQ(scanned->error, "");
    EXPECT_EQ(nameless->error, "");
    EXPECT_THAT(ListTree(media),
                ElementsAre("Spot30_sifted/", "Spot30_sifted/a.omf", "_sifted/", "_sifted/b.omf"));
}

TEST_F(TransferTest, SiftFindsTheProjectFolderInAnyLetterCase) {
    Put("OMFI MediaFiles/a.omf");
    Put("OMFI MediaFiles/b.omf", 1000, 2);
    Put("OMFI MediaFiles/c.omf", 1000, 3);
    fixtures::MakeFolder(InMedia("SPOT30_SIFTED"));
    // A file in the way of one spelling does not hide a folder of another.
    Put("OMFI MediaFiles/Trailer_sifted", 10, 9);
    fixtures::MakeFolder(InMedia("trailer_SIFTED"));

    // a.omf and b.omf differ only in the case of their project, so both must land in the one
    // existing SPOT30_SIFTED instead of a new folder.
    for (auto [name, project] : {std::pair{"a.omf", "Spot30"}, std::pair{"b.omf", "spot30"},
                                 std::pair{"c.omf", "Trailer"}}) {
        auto file = Record(std::string("OMFI MediaFiles/") + name, project, RealFileSystem());
        file->SiftFile();
        EXPECT_EQ(file->error, "") << name;
    }

    EXPECT_THAT(ListTree(media),
                ElementsAre("SPOT30_SIFTED/", "SPOT30_SIFTED/a.omf", "SPOT30_SIFTED/b.omf",
                            "Trailer_sifted", "trailer_SIFTED/", "trailer_SIFTED/c.omf"));
}

TEST_F(TransferTest, SiftLeavesFilesOutsideTheMediaFolderAlone) {
    fixtures::MakeFolder(InMedia("Spot30_sifted"));
    fixtures::MakeFolder(volume + "/My Media");
    Put("OMFI MediaFiles/Spot30_sifted/in-sifted.omf");
    Put("My Media/added.omf");
    Put("top.omf");
    const auto before = ListTree(temp.path());
    // Only files directly in the media folder are sifted: one already in a sifted folder, one in
    // another folder, one at the top of the volume and one that does not exist are all left
    // without an error.
    for (const char* relative : {"OMFI MediaFiles/Spot30_sifted/in-sifted.omf",
                                 "My Media/added.omf", "top.omf", "OMFI MediaFiles/gone.omf"}) {
        auto file = Record(relative, "Spot30", RealFileSystem());
        file->SiftFile();
        EXPECT_EQ(file->error, "") << relative;
    }
    // A record with no file reference sifts to no error and changes nothing on disk.
    MediaFile noReference;
    noReference.SiftFile();
    EXPECT_EQ(noReference.error, "");
    EXPECT_EQ(ListTree(temp.path()), before);
}

TEST_F(TransferTest, SiftOntoAFileNamedLikeTheSiftedFolder) {
    const std::string a = Put("OMFI MediaFiles/a.omf");
    const std::string blocker = Put("OMFI MediaFiles/P_sifted", 10, 9);
    const auto sum = Checksum(blocker);
    auto file = Record("OMFI MediaFiles/a.omf", "P", RealFileSystem());
    file->SiftFile();
    // The message is Invalid target, then the blocking path, then the source path; the source
    // stays where it was and the blocking file keeps its content.
    EXPECT_EQ(file->error, "Invalid target " + blocker + " " + a);
    EXPECT_THAT(ListFolder(media), ElementsAre("P_sifted", "a.omf"));
    EXPECT_EQ(Checksum(blocker), sum);
}

TEST_F(TransferTest, SiftedFolderThatIsALinkIsNotFollowed) {
    const std::string a = Put("OMFI MediaFiles/a.omf");
    const std::string elsewhere = fixtures::MakeFolder(temp.Path("elsewhere"));
    std::filesystem::create_directory_symlink(elsewhere, InMedia("P_sifted"));
    auto file = Record("OMFI MediaFiles/a.omf", "P", RealFileSystem());
    file->SiftFile();
    // A link named like the sifted folder counts as an invalid target even though it leads to a
    // folder: nothing reaches the folder it points to, and the source stays.
    EXPECT_EQ(file->error, "Invalid target " + InMedia("P_sifted") + " " + a);
    EXPECT_THAT(ListFolder(elsewhere), IsEmpty());
    EXPECT_TRUE(fixtures::PathExists(a));
}

TEST_F(TransferTest, SiftedFolderThatCannotBeMade) {
    fixtures::FaultInjectingFileSystem fs(RealFileSystem());
    // Every folder creation fails with EACCES, so the sift reports the folder it could not make as
    // an invalid target and the media folder keeps only the source.
    fs.FailCreateFolder(EACCES);
    const std::string a = Put("OMFI MediaFiles/a.omf");
    auto file = Record("OMFI MediaFiles/a.omf", "P", fs);
    file->SiftFile();
    EXPECT_EQ(file->error, "Invalid target " + InMedia("P_sifted") + " " + a);
    EXPECT_THAT(ListFolder(media), ElementsAre("a.omf"));
}

TEST_F(TransferTest, SiftNeverReplacesAnEntryOfTheSameName) {
    const std::string a = Put("OMFI MediaFiles/a.omf", 1000, 1);
    fixtures::MakeFolder(InMedia("P_sifted"));
    const std::string there = Put("OMFI MediaFiles/P_sifted/a.omf", 500, 2);
    fixtures::MakeFolder(InMedia("P_sifted/b.omf"));
    const std::string b = Put("OMFI MediaFiles/b.omf", 1000, 3);
    const auto sumA = Checksum(a), sumThere = Checksum(there);

    auto file = Record("OMFI MediaFiles/a.omf", "P", RealFileSystem());
    file->SiftFile();
    // The name in P_sifted is already taken by a file: the error names the source, and neither
    // file's content changes.
    EXPECT_EQ(file->error, "File exists already on destination " + a);
    EXPECT_EQ(Checksum(a), sumA);
    EXPECT_EQ(Checksum(there), sumThere);

    // A folder of the same name counts as taken too; b.omf stays where it was.
    auto onFolder = Record("OMFI MediaFiles/b.omf", "P", RealFileSystem());
    onFolder->SiftFile();
    EXPECT_EQ(onFolder->error, "File exists already on destination " + b);
    EXPECT_TRUE(fixtures::PathExists(b));
}

// --- Unsifting

TEST_F(TransferTest, UnsiftMovesBackFromAnyFolderInTheMediaFolder) {
    fixtures::MakeFolder(InMedia("P_sifted"));
    fixtures::MakeFolder(InMedia("Misc"));
    const auto sum = Checksum(Put("OMFI MediaFiles/P_sifted/a.omf"));
    Put("OMFI MediaFiles/Misc/b.omf");
    // Unsift takes a file back from any folder directly inside the media folder, whatever its
    // name, not only from one ending in _sifted.
    for (const char* relative : {"OMFI MediaFiles/P_sifted/a.omf", "OMFI MediaFiles/Misc/b.omf"}) {
        auto file = Record(relative, "P", RealFileSystem());
        file->UnsiftFile();
        EXPECT_EQ(file->error, "") << relative;
    }
    EXPECT_THAT(ListTree(media), ElementsAre("Misc/", "P_sifted/", "a.omf", "b.omf"))
        << "sifted folders stay, also when empty";
    EXPECT_EQ(Checksum(InMedia("a.omf")), sum);
}

TEST_F(TransferTest, UnsiftLeavesOtherPlacesAlone) {
    fixtures::MakeFolder(InMedia("P_sifted/deeper"));
    fixtures::MakeFolder(volume + "/Other");
    Put("OMFI MediaFiles/direct.omf");
    Put("OMFI MediaFiles/P_sifted/deeper/deep.omf");
    Put("Other/other.omf");
    Put("top.omf");
    const auto before = ListTree(temp.path());
    // Unsift touches only files one level below the media folder: one directly in it, one two
    // levels down, one in another folder, one at the top of the volume and one that is gone all
    // stay put without an error.
    for (const char* relative :
         {"OMFI MediaFiles/direct.omf", "OMFI MediaFiles/P_sifted/deeper/deep.omf",
          "Other/other.omf", "top.omf", "OMFI MediaFiles/P_sifted/gone.omf"}) {
        auto file = Record(relative, "P", RealFileSystem());
        file->UnsiftFile();
        EXPECT_EQ(file->error, "") << relative;
    }
    EXPECT_EQ(ListTree(temp.path()), before);
}

TEST_F(TransferTest, UnsiftNeverReplacesAFileInTheMediaFolder) {
    fixtures::MakeFolder(InMedia("P_sifted"));
    const std::string sifted = Put("OMFI MediaFiles/P_sifted/a.omf", 1000, 1);
    const std::string direct = Put("OMFI MediaFiles/a.omf", 800, 2);
    const auto sumSifted = Checksum(sifted), sumDirect = Checksum(direct);
    auto file = Record("OMFI MediaFiles/P_sifted/a.omf", "P", RealFileSystem());
    file->UnsiftFile();
    // A file of the same name directly in the media folder blocks the unsift; the error names the
    // sifted source, and both files keep their content.
    EXPECT_EQ(file->error, "File exists already on destination " + sifted);
    EXPECT_EQ(Checksum(sifted), sumSifted);
    EXPECT_EQ(Checksum(direct), sumDirect);
}

// --- Copying

TEST_F(TransferTest, CopyMakesTheTargetFolderAndLeavesTheSource) {
    // The Backup folder does not exist yet, so the copy must create it; the file is 70000 bytes.
    const std::string a = Put("OMFI MediaFiles/a.omf", 70000);
    const auto sum = Checksum(a);
    const std::string target = temp.Path("Backup");
    auto file = Record("OMFI MediaFiles/a.omf", "P", RealFileSystem());
    file->CopyFile(FolderItem::Volume(target, RealFileSystem()));
    EXPECT_EQ(file->error, "");
    // Only the finished copy is listed, so whatever the copy writes on its way must be gone by the
    // time it returns.
    EXPECT_THAT(ListFolder(target), ElementsAre("a.omf")) << "no temporary left";
    EXPECT_EQ(Checksum(target + "/a.omf"), sum);
    EXPECT_EQ(Checksum(a), sum);
}

TEST_F(TransferTest, CopyNeverReplacesAndNeedsAFolder) {
    const std::string a = Put("OMFI MediaFiles/a.omf", 1000, 1);
    const std::string target = fixtures::MakeFolder(temp.Path("Backup"));
    const std::string existing = target + "/a.omf";
    fixtures::WriteFileWithoutTrailer(existing, 10, 2);
    const auto sumA = Checksum(a), sumExisting = Checksum(existing);
    auto file = Record("OMFI MediaFiles/a.omf", "P", RealFileSystem());
    file->CopyFile(FolderItem::Volume(target, RealFileSystem()));
    // An existing file of the same name in the target is reported with the source path and left
    // with its own content, as is the source.
    EXPECT_EQ(file->error, "File exists already on destination " + a);
    EXPECT_EQ(Checksum(a), sumA);
    EXPECT_EQ(Checksum(existing), sumExisting);

    // A target that is a file, not a folder, gives Invalid target naming that file, then the
    // source.
    file->CopyFile(FolderItem::Volume(existing, RealFileSystem()));
    EXPECT_EQ(file->error, "Invalid target " + existing + " " + a);

    // A source that no longer exists copies to no error, and nothing new appears in the target.
    auto gone = Record("OMFI MediaFiles/gone.omf", "P", RealFileSystem());
    gone->CopyFile(FolderItem::Volume(target, RealFileSystem()));
    EXPECT_EQ(gone->error, "");
    EXPECT_THAT(ListFolder(target), ElementsAre("a.omf"));
}

// --- Failures of the move or copy itself

struct MoveFailure {
    // Shown as the row's name in test output and used as the suffix of each test name.
    const char* name;
    std::optional<FileError> renameError;  // none: the source vanishes before the rename
    std::string errorString;               // LastErrorString of the source
    // SiftAndUnsiftMessages also puts the system's reason in brackets after a coded message,
    // before the source path.
    std::string message;                   // before " " and the source path; empty on success
};

// Lets googletest print a row by its name instead of its raw bytes.
void PrintTo(const MoveFailure& row, std::ostream* os) { *os << row.name; }

std::vector<MoveFailure> MoveFailures() {
    // The text an uncoded failure is expected to carry: Error: followed by the system's
    // description of the number.
    auto system = [](int errnum) { return std::string("Error: ") + std::strerror(errnum); };
    // Rows with an empty errorString have no coded text; LastErrorString stays empty for them and
    // their message carries the system's text or the error's own message, as UnnamedCode106 gives
    // Error: Odd failure.
    return {
        {"Done", FileError{}, "", ""},
        // "Not found" from a rename into a folder that is there: the target refused the name,
        // as exFAT refuses a ":" (a folder that is gone: DestinationMissing below).
        {"NotFoundWhereTheFolderIsThere", ErrorFromSystem(ENOENT), "Error 105: Invalid name.",
         "Error 105: Invalid name."},
        {"FileNotFound", std::nullopt, "Error 101: File not found.", "Error 101: File not found."},
        {"AccessDenied", ErrorFromSystem(EACCES), "Error 102: Access denied.",
         "Error 102: Access denied."},
        {"NotPermitted", ErrorFromSystem(EPERM), "Error 102: Access denied.",
         "Error 102: Access denied."},
        {"ReadOnlyVolume", ErrorFromSystem(EROFS), "Error 102: Access denied.",
         "Error 102: Access denied."},
        {"OutOfMemory", ErrorFromSystem(ENOMEM), "Error 103: Out of memory.",
         "Error 103: Out of memory."},
        {"InUse", ErrorFromSystem(EBUSY), "Error 104: File in use.", "Error 104: File in use."},
        {"NameTooLong", ErrorFromSystem(ENAMETOOLONG), "Error 105: Invalid name.",
         "Error 105: Invalid name."},
        {"UnnamedCode106", FileError{106, "Odd failure"}, "", "Error: Odd failure"},
        {"InputOutput", ErrorFromSystem(EIO), "", system(EIO)},
        {"NoSpace", ErrorFromSystem(ENOSPC), "", system(ENOSPC)},
        {"CrossDevice", ErrorFromSystem(EXDEV), "", system(EXDEV)},
        // The name was taken between the check and the move.
        {"TakenMeanwhile", ErrorFromSystem(EEXIST), "", "File exists already on destination"},
    };
}

class MoveFailureTest : public TransferTest, public ::testing::WithParamInterface<MoveFailure> {
protected:
    // No error in the row makes the source vanish just before the first rename; an ok FileError
    // injects nothing; any other makes the first rename fail with it.
    void Inject(fixtures::FaultInjectingFileSystem& fs) {
        if (!GetParam().renameError) {
            fs.VanishBeforeNthRename(1);
        } else if (!GetParam().renameError->ok()) {
            fs.FailNthRename(1, *GetParam().renameError);
        }
    }
};

// Moves directly into an existing P_sifted; only the Done row, whose message is empty, expects the
// move to succeed.
TEST_P(MoveFailureTest, LastErrorStringOfTheSource) {
    fixtures::FaultInjectingFileSystem fs(RealFileSystem());
    Inject(fs);
    Put("OMFI MediaFiles/a.omf");
    fixtures::MakeFolder(InMedia("P_sifted"));
    FolderItem source = fixtures::ItemOnVolume(volume, "OMFI MediaFiles/a.omf", fs);
    const bool done =
        source.MoveFileTo(fixtures::ItemOnVolume(volume, "OMFI MediaFiles/P_sifted", fs));
    EXPECT_EQ(done, GetParam().message.empty());
    EXPECT_EQ(FolderItemExtension::LastErrorString(source), GetParam().errorString);
}

TEST_P(MoveFailureTest, SiftAndUnsiftMessages) {
    const MoveFailure& row = GetParam();
    // A code's text is followed by the system's reason.
    const bool coded = row.message.rfind("Error 1", 0) == 0;
    // A "not found" into a folder that is there says what it means instead.
    const std::string why =
        row.name == std::string("NotFoundWhereTheFolderIsThere")
            ? "The target does not take this name"
            : (row.renameError ? row.renameError->message : std::string(std::strerror(ENOENT)));
    // For FileNotFound this gives Error 101: File not found., then the ENOENT text in brackets,
    // then a space and the source path; uncoded rows get no brackets.
    const std::string reason = coded && !why.empty() ? " (" + why + ")" : "";
    {
        fixtures::FaultInjectingFileSystem fs(RealFileSystem());
        Inject(fs);
        const std::string a = Put("OMFI MediaFiles/a.omf");
        auto file = Record("OMFI MediaFiles/a.omf", "P", fs);
        file->SiftFile();
        EXPECT_EQ(file->error, row.message.empty() ? "" : row.message + reason + " " + a);
        if (row.message.empty()) {
            EXPECT_THAT(ListTree(media), ElementsAre("P_sifted/", "P_sifted/a.omf"));
        } else {
            // The sifted folder is made before the move, so it exists even when the move fails,
            // but the file is not in it.
            EXPECT_THAT(ListTree(media), Contains("P_sifted/"));
            EXPECT_THAT(ListTree(media), ::testing::Not(Contains("P_sifted/a.omf")))
                << "a failed move is never counted as done";
        }
    }
    {
        // A new fault-injecting file system sets the same fault up again for the unsift, which
        // then sees its first rename fail.
        fixtures::FaultInjectingFileSystem fs(RealFileSystem());
        Inject(fs);
        fixtures::MakeFolder(InMedia("Q_sifted"));
        const std::string b = Put("OMFI MediaFiles/Q_sifted/b.omf");
        auto file = Record("OMFI MediaFiles/Q_sifted/b.omf", "Q", fs);
        file->UnsiftFile();
        EXPECT_EQ(file->error, row.message.empty() ? "" : row.message + reason + " " + b);
        // The file shows up back in the media folder only when the row expects success.
        EXPECT_EQ(fixtures::PathExists(InMedia("b.omf")), row.message.empty());
    }
}

// Tests are named after their row, such as
// Codes/MoveFailureTest.LastErrorStringOfTheSource/AccessDenied.
INSTANTIATE_TEST_SUITE_P(Codes, MoveFailureTest, ::testing::ValuesIn(MoveFailures()),
                         [](const auto& test) { return std::string(test.param.name); });

// Code 100 is given only when the destination folder itself is missing, for a move and for a copy
// alike, and the source stays.
TEST_F(TransferTest, DestinationMissingOnlyWhereTheFolderIsGone) {
    const std::string a = Put("OMFI MediaFiles/a.omf");
    FolderItem source = fixtures::ItemOnVolume(volume, "OMFI MediaFiles/a.omf", RealFileSystem());
    EXPECT_FALSE(source.MoveFileTo(
        fixtures::ItemOnVolume(volume, "OMFI MediaFiles/Gone_sifted", RealFileSystem())));
    EXPECT_EQ(FolderItemExtension::LastErrorString(source),
              "Error 100: Destination does not exist.");
    EXPECT_FALSE(source.CopyFileTo(fixtures::ItemOnVolume(volume, "Gone", RealFileSystem())));
    EXPECT_EQ(FolderItemExtension::LastErrorString(source),
              "Error 100: Destination does not exist.");
    EXPECT_TRUE(fixtures::PathExists(a));
}

// A reference that was never moved or copied reports an empty last error.
TEST_F(TransferTest, LastErrorStringOfAReferenceNeverMoved) {
    EXPECT_EQ(FolderItemExtension::LastErrorString(FolderItem::Volume(volume, RealFileSystem())),
              "");
}

// Each failure names the source at the end; one that lay at the target names the target (its
// folder, or the file the copy was to become) before it.
TEST_F(TransferTest, CopyFailuresAreReportedAndLeaveNothingBehind) {
    // Where the failure lay: Source adds no location; Folder adds the target folder; Copy adds the
    // path the copy was to take.
    enum class At { Source, Folder, Copy };
    struct Row {
        const char* what;
        std::function<void(fixtures::FaultInjectingFileSystem&, const std::string& source)> inject;
        std::string message;
        At at;
        std::string reason = {};  // the system's words after a code's text
    };
    const std::vector<Row> rows = {
        {"target refuses new files", [](auto& fs, const auto&) { fs.FailCreateNew(EACCES); },
         "Error 102: Access denied.", At::Folder, std::strerror(EACCES)},
        {"source cannot be opened",
         [](auto& fs, const auto& source) { fs.FailOpenRead(source, EBUSY); },
         "Error 104: File in use.", At::Source, std::strerror(EBUSY)},
        {"target full after 1 MB", [](auto& fs, const auto&) { fs.FailWritesAfter(1 << 20); },
         std::string("Error: ") + std::strerror(ENOSPC), At::Copy},
        {"target full at once", [](auto& fs, const auto&) { fs.FailWritesAfter(0, EDQUOT); },
         std::string("Error: ") + std::strerror(EDQUOT), At::Copy},
        {"name taken before the copy gets it",
         [](auto& fs, const auto&) { fs.FailNthRename(1, EEXIST); },
         "File exists already on destination", At::Copy},
        {"final rename fails", [](auto& fs, const auto&) { fs.FailNthRename(1, EIO); },
         std::string("Error: ") + std::strerror(EIO), At::Copy},
    };
    // Over 3 MiB, so a write limit of 1 MiB stops the copy partway through the data.
    const std::string source = Put("OMFI MediaFiles/a.omf", 3 * 1024 * 1024 + 5);
    const auto sum = Checksum(source);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new target per row, so the emptiness check sees only what this row's copy left behind.
        fixtures::TempFolder target;
        fixtures::FaultInjectingFileSystem fs(RealFileSystem());
        row.inject(fs, source);
        auto file = Record("OMFI MediaFiles/a.omf", "P", fs);
        file->CopyFile(FolderItem::Volume(target.path(), fs));
        std::vector<std::string> notes;
        if (!row.reason.empty()) notes.push_back(row.reason);
        if (row.at == At::Folder) notes.push_back("at " + target.path());
        if (row.at == At::Copy) notes.push_back("at " + target.Path("a.omf"));
        std::string at;
        // For the first row this builds the EACCES text and the target folder in brackets,
        // separated by a comma; for the full-after-1-MB row only the copy's path, as at
        // <target>/a.omf, in brackets.
        for (const std::string& note : notes) at += (at.empty() ? " (" : ", ") + note;
        if (!at.empty()) at += ")";
        EXPECT_EQ(file->error, row.message + at + " " + source);
        EXPECT_THAT(ListFolder(target.path()), IsEmpty()) << "no partial file, no temporary";
        // Every failure leaves the source's content unchanged.
        EXPECT_EQ(Checksum(source), sum);
    }
}

TEST_F(TransferTest, CopyWhoseSidecarDoesNotFitLeavesNothingBehind) {
    const std::string source = Put("OMFI MediaFiles/a.omf", 5000);
    fixtures::WriteSidecar(source, "ATmf", "AvMC", fixtures::BuildResourceFork({}));
    fixtures::TempFolder target;
    fixtures::FaultInjectingFileSystem fs(RealFileSystem());
    // The limit lets the 5000 data bytes through and stops 10 bytes later; the expected message
    // places that failure at the sidecar ._a.omf, and the target ends empty, data copy included.
    fs.FailWritesAfter(5000 + 10);
    auto file = Record("OMFI MediaFiles/a.omf", "P", fs);
    file->CopyFile(FolderItem::Volume(target.path(), fs));
    EXPECT_EQ(file->error, std::string("Error: ") + std::strerror(ENOSPC) + " (at " +
                               target.Path("._a.omf") + ") " + source);
    EXPECT_THAT(ListFolder(target.path()), IsEmpty());
}

// --- Mac metadata travels with the file

class MetadataTravels : public TransferTest {
protected:
    // Reopens the path as a child of its folder and checks the Mac type, that the resource fork
    // equals fork, and that the project read from the file is Spot30.
    void ExpectMetadata(const std::string& path) {
        FolderItem item = FolderItem::Volume(path.substr(0, path.rfind('/')), RealFileSystem())
                              .Child(LastComponent(path));
        EXPECT_EQ(item.MacType(), "Sd2f") << path;
        EXPECT_EQ(item.ResourceFork(), fork) << path;
        MediaFile record;
        record.filename = LastComponent(path);
        record.file = item;
        EXPECT_EQ(record.GetProjectFromFile(), "Spot30") << path;
    }
    // Neither the file nor its ._ sidecar may remain at the old path.
    void ExpectNoMetadataLeftAt(const std::string& path) {
        EXPECT_FALSE(fixtures::PathExists(path));
        EXPECT_FALSE(fixtures::PathExists(fixtures::SidecarPathOf(path)));
    }
    // A fork with one OMF1 entry whose data ends in the project field for Spot30; ExpectMetadata
    // relies on GetProjectFromFile finding that name in it.
    const Bytes fork = fixtures::BuildResourceFork(
        {{"OMF1", 1000, Bytes(12, '\0') + fixtures::ProjectField("Spot30"), std::nullopt}});
};

// Sifting moves the ._voice sidecar along with voice, and unsifting brings both back, leaving
// nothing in the sifted folder.
TEST_F(MetadataTravels, SiftAndUnsiftMoveTheSidecar) {
    const std::string a = Put("OMFI MediaFiles/voice");
    fixtures::WriteSidecar(a, "Sd2f", "Sd2a", fork);
    auto file = Record("OMFI MediaFiles/voice", "Spot30", RealFileSystem());
    file->SiftFile();
    ASSERT_EQ(file->error, "");
    EXPECT_THAT(ListTree(media),
                ElementsAre("Spot30_sifted/", "Spot30_sifted/._voice", "Spot30_sifted/voice"));
    ExpectMetadata(InMedia("Spot30_sifted/voice"));

    auto back = Record("OMFI MediaFiles/Spot30_sifted/voice", "Spot30", RealFileSystem());
    back->UnsiftFile();
    ASSERT_EQ(back->error, "");
    ExpectMetadata(a);
    ExpectNoMetadataLeftAt(InMedia("Spot30_sifted/voice"));
}

TEST_F(MetadataTravels, SiftKeepsExtendedAttributes) {
    // Skipped where the temporary folder takes no user extended attributes, since the source
    // metadata lives in them.
    if (!fixtures::SupportsUserAttributes(temp.path())) GTEST_SKIP() << "no user xattrs here";
    const std::string a = Put("OMFI MediaFiles/voice");
    fixtures::SetFinderInfoAttribute(a, "Sd2f");
    fixtures::SetResourceForkAttribute(a, fork);
    auto file = Record("OMFI MediaFiles/voice", "Spot30", RealFileSystem());
    file->SiftFile();
    ASSERT_EQ(file->error, "");
    ExpectMetadata(InMedia("Spot30_sifted/voice"));
    ExpectNoMetadataLeftAt(a);
}

// One source keeps its metadata in a sidecar, the other in extended attributes; both copies must
// read back the same type, fork and project, and both sources keep theirs.
TEST_F(MetadataTravels, CopyTakesSidecarAndAttributes) {
    const std::string withSidecar = Put("OMFI MediaFiles/voice");
    fixtures::WriteSidecar(withSidecar, "Sd2f", "Sd2a", fork);
    const bool xattrs = fixtures::SupportsUserAttributes(temp.path());
    const std::string withAttributes = Put("OMFI MediaFiles/take");
    if (xattrs) {
        fixtures::SetFinderInfoAttribute(withAttributes, "Sd2f");
        fixtures::SetResourceForkAttribute(withAttributes, fork);
    }
    const std::string target = temp.Path("Backup");
    for (const char* relative : {"OMFI MediaFiles/voice", "OMFI MediaFiles/take"}) {
        auto file = Record(relative, "Spot30", RealFileSystem());
        file->CopyFile(FolderItem::Volume(target, RealFileSystem()));
        EXPECT_EQ(file->error, "") << relative;
    }
    // Only voice gets a ._ file in the target: the metadata of take is expected to travel in
    // attributes, not a new sidecar.
    EXPECT_THAT(ListFolder(target), ElementsAre("._voice", "take", "voice"));
    ExpectMetadata(target + "/voice");
    ExpectMetadata(withSidecar);
    if (xattrs) {
        ExpectMetadata(target + "/take");
        ExpectMetadata(withAttributes);
    }
}

// A target that takes no extended attributes (FAT, exFAT, a network share), or none as
// large as a resource fork: the Finder info and the fork go into "._name" beside the copy.
class MetadataWithoutAttributes : public MetadataTravels,
                                  public ::testing::WithParamInterface<int> {};

TEST_P(MetadataWithoutAttributes, CopyKeepsItInASidecar) {
    if (!fixtures::SupportsUserAttributes(temp.path())) GTEST_SKIP() << "no user xattrs here";
    const std::string take = Put("OMFI MediaFiles/take.sd2");
    fixtures::SetFinderInfoAttribute(take, "Sd2f");
    fixtures::SetResourceForkAttribute(take, fork);
    const std::string target = fixtures::MakeFolder(temp.Path("Card"));
    fixtures::FaultInjectingFileSystem fs(RealFileSystem());
    // Attributes are refused under the target with the errno of this instance, yet the copy must
    // succeed with the data intact and the metadata moved into ._take.sd2.
    fs.RefuseAttributesBelow(target, GetParam());
    auto file = Record("OMFI MediaFiles/take.sd2", "Spot30", fs);

    file->CopyFile(FolderItem::Volume(target, fs));

    EXPECT_EQ(file->error, "");
    EXPECT_THAT(ListFolder(target), ElementsAre("._take.sd2", "take.sd2"));
    EXPECT_EQ(Checksum(target + "/take.sd2"), Checksum(take));
    ExpectMetadata(target + "/take.sd2");
    // The sidecar must parse as AppleDouble and hold exactly the source's Finder info and fork.
    const auto sidecar = ParseAppleDouble(*fixtures::ReadFileBytes(target + "/._take.sd2"));
    ASSERT_TRUE(sidecar);
    EXPECT_EQ(sidecar->finderInfo, fixtures::FinderInfo("Sd2f"));
    EXPECT_EQ(sidecar->resourceFork, fork);
    ExpectMetadata(take);  // the source keeps its attributes
}

// Each errno the target may refuse attributes with gets its own named instance; EPERM falls to the
// default name.
INSTANTIATE_TEST_SUITE_P(Refusals, MetadataWithoutAttributes,
                         ::testing::Values(ENOTSUP, E2BIG, ENOSPC, EPERM), [](const auto& test) {
                             switch (test.param) {
                                 case ENOTSUP: return std::string("NotSupported");
                                 case E2BIG: return std::string("ValueTooLarge");
                                 case ENOSPC: return std::string("NoSpace");
                                 default: return std::string("NotPermitted");
                             }
                         });

TEST_F(MetadataTravels, CopyAddsWhatDidNotFitToTheFilesOwnSidecar) {
    if (!fixtures::SupportsUserAttributes(temp.path())) GTEST_SKIP() << "no user xattrs here";
    const std::string voice = Put("OMFI MediaFiles/voice");
    // The source's own sidecar holds only the Finder info, while the fork is an extended
    // attribute.
    fixtures::WriteSidecar(voice, "Sd2f", "Sd2a");  // the Finder info only
    fixtures::SetResourceForkAttribute(voice, fork);
    const std::string target = fixtures::MakeFolder(temp.Path("Card"));
    fixtures::FaultInjectingFileSystem fs(RealFileSystem());
    fs.RefuseAttributesBelow(target);
    auto file = Record("OMFI MediaFiles/voice", "Spot30", fs);

    file->CopyFile(FolderItem::Volume(target, fs));

    EXPECT_EQ(file->error, "");
    ExpectMetadata(target + "/voice");
    const auto sidecar = ParseAppleDouble(*fixtures::ReadFileBytes(target + "/._voice"));
    ASSERT_TRUE(sidecar);
    // The copy's sidecar keeps both codes from the source's sidecar, and ExpectMetadata above
    // shows the fork that could not go as an attribute is also found with the copy.
    EXPECT_EQ(sidecar->finderInfo, fixtures::FinderInfo("Sd2f", "Sd2a"));
}

TEST_F(MetadataTravels, CopyWhoseSidecarCannotBeWrittenIsNotMade) {
    if (!fixtures::SupportsUserAttributes(temp.path())) GTEST_SKIP() << "no user xattrs here";
    const std::string take = Put("OMFI MediaFiles/take");
    fixtures::SetFinderInfoAttribute(take, "Sd2f");
    fixtures::SetResourceForkAttribute(take, fork);
    const std::string target = fixtures::MakeFolder(temp.Path("Card"));
    fixtures::ScriptedFileSystem fs(RealFileSystem());
    // Attributes are refused below the target, so the metadata has to go into a sidecar, and
    // creating the sidecar's temporary then fails with ENOSPC.
    fs.SetScript([&](const fixtures::ScriptedFileSystem::Call& call) -> std::optional<FileError> {
        if (call.op == "SetAttribute" && fixtures::IsAtOrBelow(call.path, target))
            return ErrorFromSystem(ENOTSUP);
        // The sidecar's temporary: "." and the sidecar's name "._take".
        if (call.op == "CreateNew" && LastComponent(call.path).rfind(".._", 0) == 0)
            return ErrorFromSystem(ENOSPC);
        // No error: every other call reaches the real file system.
        return std::nullopt;
    });
    auto file = Record("OMFI MediaFiles/take", "Spot30", fs);

    file->CopyFile(FolderItem::Volume(target, fs));

    EXPECT_EQ(file->error.rfind("Error: ", 0), 0u) << file->error;
    // A copy whose metadata could not be kept is not left either: the target is empty.
    EXPECT_THAT(ListFolder(target), IsEmpty());
}

// --- What a copy keeps, and what it does not take for the file

std::filesystem::file_time_type ModifiedAt(const std::string& path) {
    return std::filesystem::last_write_time(path);
}
std::filesystem::perms PermissionsOf(const std::string& path) {
    return std::filesystem::status(path).permissions();
}

// The file is set 400 days back and its sidecar an hour before that, and their permissions differ,
// so the copy must carry each one's own values instead of one pair for both.
TEST_F(TransferTest, ACopyKeepsTheDatesAndPermissionsOfTheFileAndItsSidecar) {
    namespace stdfs = std::filesystem;
    const std::string source = Put("OMFI MediaFiles/a.omf", 5000);
    fixtures::WriteSidecar(source, "ATmf", "AvMC", fixtures::BuildResourceFork({}));
    const auto old = stdfs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    stdfs::last_write_time(source, old);
    stdfs::last_write_time(fixtures::SidecarPathOf(source), old - std::chrono::hours(1));
    stdfs::permissions(source, stdfs::perms::owner_read | stdfs::perms::owner_write);
    stdfs::permissions(fixtures::SidecarPathOf(source),
                       stdfs::perms::owner_read | stdfs::perms::group_read);
    fixtures::TempFolder target;

    auto file = Record("OMFI MediaFiles/a.omf", "P", RealFileSystem());
    file->CopyFile(FolderItem::Volume(target.path(), RealFileSystem()));

    ASSERT_EQ(file->error, "");
    const std::string copy = target.Path("a.omf");
    EXPECT_EQ(ModifiedAt(copy), ModifiedAt(source));
    EXPECT_EQ(PermissionsOf(copy), PermissionsOf(source));
    EXPECT_EQ(ModifiedAt(fixtures::SidecarPathOf(copy)),
              ModifiedAt(fixtures::SidecarPathOf(source)));
    EXPECT_EQ(PermissionsOf(fixtures::SidecarPathOf(copy)),
              PermissionsOf(fixtures::SidecarPathOf(source)));
    EXPECT_EQ(Checksum(copy), Checksum(source));
}

// The copy reads the file it opened: whatever its name comes to name while it is copied, the
// data, the attributes and the sidecar of the copy are those of that one file.
TEST_F(TransferTest, ACopyPairsTheDataOnlyWithItsOwnMetadata) {
    // 3 MiB, so the data is read in more than one piece and the swap below can happen between the
    // first and second reads.
    const std::string source = Put("OMFI MediaFiles/a.omf", 3 << 20, 1);
    if (!fixtures::SupportsUserAttributes(media)) GTEST_SKIP() << "no user attributes";
    fixtures::SetFinderInfoAttribute(source, "ATmf");
    fixtures::WriteSidecar(source, "", "", Bytes(300, 'o'));
    const auto data = Checksum(source);
    const auto sidecar = Checksum(fixtures::SidecarPathOf(source));
    const std::string away = temp.Path("away.omf");
    fixtures::FaultInjectingFileSystem fs(RealFileSystem());
    // After the first piece of its data is read, another program moves the file and its
    // sidecar away and puts another in its place.
    fs.BeforeNthReadOf(source, 2, [&] {
        std::filesystem::rename(source, away);
        std::filesystem::rename(fixtures::SidecarPathOf(source), fixtures::SidecarPathOf(away));
        fixtures::WriteFileWithoutTrailer(source, 1000, 9);
        fixtures::SetFinderInfoAttribute(source, "MooV");
        fixtures::WriteSidecar(source, "", "", Bytes(300, 'x'));
    });
    fixtures::TempFolder target;

    auto file = Record("OMFI MediaFiles/a.omf", "P", fs);
    file->CopyFile(FolderItem::Volume(target.path(), fs));

    ASSERT_EQ(file->error, "");
    const std::string copy = target.Path("a.omf");
    EXPECT_EQ(Checksum(copy), data);
    EXPECT_EQ(Checksum(fixtures::SidecarPathOf(copy)), sidecar);
    // The first four bytes of the copy's Finder info are the type, which must be that of the file
    // first opened.
    EXPECT_EQ(fixtures::GetAttribute(copy, "user.com.apple.FinderInfo")->substr(0, 4), "ATmf");
}

// A file still being written, or replaced, while it is copied is no copy of any moment of it:
// reported, and nothing gets its name.
TEST_F(TransferTest, AFileThatChangesWhileItIsCopiedIsNotCopied) {
    const std::string source = Put("OMFI MediaFiles/a.omf", 3 << 20);
    fixtures::FaultInjectingFileSystem fs(RealFileSystem());
    // Before the second read, data is appended to the source, so the file the copy began with has
    // changed.
    fs.BeforeNthReadOf(source, 2, [&] {
        std::FILE* out = std::fopen(source.c_str(), "ab");
        std::fputs("still being written", out);
        std::fclose(out);
    });
    fixtures::TempFolder target;

    auto file = Record("OMFI MediaFiles/a.omf", "P", fs);
    file->CopyFile(FolderItem::Volume(target.path(), fs));

    // The error begins Error: and ends with the source path, and the target stays empty, so no
    // partial copy gets the name.
    EXPECT_EQ(file->error,
              "Error: The file changed while it was copied: it was not copied " + source);
    EXPECT_THAT(ListFolder(target.path()), IsEmpty());
}

// What lies beside a file under a sidecar's name is taken for its sidecar only when it is one:
// a pipe is no sidecar, and a "._name" larger than any real sidecar is reported, not read.
TEST_F(TransferTest, OnlyAPlainFileOfAReasonableSizeIsASidecar) {
    const std::string a = Put("OMFI MediaFiles/a.omf", 2000, 1);
    const std::string b = Put("OMFI MediaFiles/b.omf", 2000, 2);
    // The pipe takes a's sidecar name; the copy of a must neither fail nor copy the pipe.
    ASSERT_EQ(::mkfifo(fixtures::SidecarPathOf(a).c_str(), 0600), 0);
    std::filesystem::resize_file(
        [&] {
            fixtures::WriteFileBytes(fixtures::SidecarPathOf(b), "");
            return fixtures::SidecarPathOf(b);
        }(),
        kMostSidecarBytes + 1);  // sparse: no disk taken
    fixtures::TempFolder target;

    auto withPipe = Record("OMFI MediaFiles/a.omf", "P", RealFileSystem());
    withPipe->CopyFile(FolderItem::Volume(target.path(), RealFileSystem()));
    EXPECT_EQ(withPipe->error, "");
    EXPECT_THAT(ListFolder(target.path()), ElementsAre("a.omf"));

    auto withHuge = Record("OMFI MediaFiles/b.omf", "P", RealFileSystem());
    withHuge->CopyFile(FolderItem::Volume(target.path(), RealFileSystem()));
    EXPECT_EQ(withHuge->error, "Error: A sidecar larger than any real one (" +
                                   std::to_string(kMostSidecarBytes + 1) +
                                   " bytes) is not read (at " + fixtures::SidecarPathOf(b) + ") " +
                                   b);
    // The failed copy of b leaves nothing of b in the target; only a.omf from before remains.
    EXPECT_THAT(ListFolder(target.path()), ElementsAre("a.omf"));

    // Moves rename without reading: the file goes with its huge sidecar, the pipe stays.
    withPipe->SiftFile();
    withHuge->SiftFile();
    EXPECT_EQ(withPipe->error, "");
    EXPECT_EQ(withHuge->error, "");
    // The renames carry b's oversized sidecar into P_sifted, while the pipe ._a.omf stays in the
    // media folder.
    EXPECT_THAT(ListTree(media), ElementsAre("._a.omf", "P_sifted/", "P_sifted/._b.omf",
                                             "P_sifted/a.omf", "P_sifted/b.omf"));
}

}  // namespace
}  // namespace mt
