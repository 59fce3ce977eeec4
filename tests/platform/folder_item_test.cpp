/*
 * Tests FolderItem, which names a file or folder on a volume and reads and changes it through a
 * FileSystem. The names it is asked for are in Mac form, where a slash on screen is a colon on
 * disk, and ColonPath gives the Mac path back. The Mac type and resource fork come from a "._"
 * sidecar beside the file, from extended attributes, or from an "rsrc" entry inside the file. Move
 * and copy take the sidecar along and never replace an existing target. A failed call leaves its
 * code in LastErrorCode of the item whose method was called. Most tests run on a temporary volume
 * "Media" on the real file system; others wrap it to fake forks, devices or failed renames.
 */
#include "platform/folder_item.h"

#include <cerrno>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures/fault_injecting_file_system.h"
#include "fixtures/mac_metadata_builders.h"
#include "fixtures/media_files.h"
#include "fixtures/realdata.h"
#include "fixtures/temp_folder.h"
#include "platform/binary_stream.h"
#include "platform/mac/resource_fork.h"

namespace mt {
namespace {

using fixtures::ListFolder;
using fixtures::PathExists;
using ::testing::ElementsAre;

// Each test gets a fresh temporary volume "Media" holding "OMFI MediaFiles", and items for both.
// Members are initialised in declaration order, so temp exists before volumePath is made inside
// it, and volume and media are built from paths already set; reordering these fields would hand
// them empty strings.
class FolderItemTest : public ::testing::Test {
protected:
    fixtures::TempFolder temp;
    std::string volumePath = fixtures::MakeVolume(temp.path(), "Media");
    std::string mediaPath = fixtures::MakeMediaFolder(volumePath);
    FolderItem volume = FolderItem::Volume(volumePath, RealFileSystem());
    FolderItem media = volume.Child("OMFI MediaFiles");
};

// Traced: the asked name "A/B.omf" becomes "A:B.omf" on disk. ShellPath and Name give the disk
// form, while ColonPath turns the colon back into a slash, because in colon form the colon
// separates the parts of the path.
TEST_F(FolderItemTest, ChildMapsSlashToColonOnDisk) {
    fixtures::WriteFileBytes(mediaPath + "/A:B.omf", "x");
    FolderItem child = media.Child("A/B.omf");
    EXPECT_EQ(child.ShellPath(), mediaPath + "/A:B.omf");
    EXPECT_TRUE(child.Exists());
    EXPECT_EQ(child.Name(), "A:B.omf");
    // The colon form shows the name as the Mac does.
    EXPECT_EQ(child.ColonPath(), "Media:OMFI MediaFiles:A/B.omf");
}

// Each name below either names no entry of its own or cannot be passed to the file system whole.
// Every operation on it must fail with kInvalidNameCode and touch nothing, whether the bad item is
// the source, the target or the folder to create.
TEST_F(FolderItemTest, NamesThatLeadNowhereNeverExistAndEveryOperationFails) {
    fixtures::WriteFileBytes(mediaPath + "/clip.omf", "data");
    FolderItem file = media.Child("clip.omf");
    // The explicit length 3 keeps the zero byte inside the name; the plain literal "a\0b" would
    // end at that byte.
    for (const Bytes& name : {Bytes(""), Bytes("."), Bytes(".."), Bytes("a\0b", 3)}) {
        SCOPED_TRACE("name \"" + name + "\"");
        FolderItem bad = media.Child(name);
        // Name echoes the asked bytes, so "." and ".." don't turn into the folder's or the
        // parent's own name.
        EXPECT_EQ(bad.Name(), name) << "the name shown is the one asked for, not the folder's";
        EXPECT_FALSE(bad.Exists());
        EXPECT_FALSE(bad.IsFolder());
        EXPECT_FALSE(bad.Child("x").Exists()) << "a child of such an entry is no better";

        // When the bad item is only the target, the code lands on the source item, file, because
        // that is the item whose method was called.
        EXPECT_FALSE(file.MoveFileTo(bad));
        EXPECT_EQ(file.LastErrorCode(), kInvalidNameCode);
        EXPECT_FALSE(file.CopyFileTo(bad));
        EXPECT_EQ(file.LastErrorCode(), kInvalidNameCode);
        EXPECT_FALSE(bad.MoveFileTo(volume));
        EXPECT_EQ(bad.LastErrorCode(), kInvalidNameCode);
        EXPECT_FALSE(bad.CopyFileTo(volume));
        EXPECT_EQ(bad.LastErrorCode(), kInvalidNameCode);
        EXPECT_FALSE(bad.CreateAsFolder());
        EXPECT_EQ(bad.LastErrorCode(), kInvalidNameCode);
    }
    // After every failed call, both folders still hold only what the fixture and the first line of
    // the test made.
    EXPECT_THAT(ListFolder(volumePath), ElementsAre("OMFI MediaFiles"));
    EXPECT_THAT(ListFolder(mediaPath), ElementsAre("clip.omf"));
}

// Each row pairs an item with its expected colon path: folders end with ":", files and missing
// entries do not. For "missing" that means ColonPath looks at the disk instead of trusting the
// name. FolderColonPath adds the ":" without looking.
TEST_F(FolderItemTest, ColonPathEndsWithColonForFolders) {
    fixtures::MakeFolder(mediaPath + "/Spot30_sifted");
    fixtures::WriteFileBytes(mediaPath + "/Spot30_sifted/a.omf", "x");
    struct Row {
        FolderItem item;
        std::string colonPath;
    };
    for (const Row& row :
         {Row{volume, "Media:"}, Row{media, "Media:OMFI MediaFiles:"},
          Row{media.Child("Spot30_sifted"), "Media:OMFI MediaFiles:Spot30_sifted:"},
          Row{media.Child("Spot30_sifted").Child("a.omf"),
              "Media:OMFI MediaFiles:Spot30_sifted:a.omf"},
          Row{media.Child("missing"), "Media:OMFI MediaFiles:missing"}}) {
        EXPECT_EQ(row.item.ColonPath(), row.colonPath) << row.item.ShellPath();
        // Taken as a folder without asking: the same text with its final ":".
        const std::string asFolder =
            row.colonPath.back() == ':' ? row.colonPath : row.colonPath + ":";
        EXPECT_EQ(row.item.FolderColonPath(), asFolder) << row.item.ShellPath();
    }
    // A trailing slash on the volume path adds no empty last part: the result is still "Media:".
    EXPECT_EQ(FolderItem::Volume(volumePath + "/", RealFileSystem()).ColonPath(), "Media:");
}

// This is the reverse of the mapping in Child: a volume folder named "Disk:2" on disk shows as
// "Disk/2" in colon form, both alone and as the first part of a child's path.
TEST_F(FolderItemTest, ColonInTheVolumeNameShowsAsSlash) {
    const std::string odd = fixtures::MakeFolder(temp.Path("Disk:2"));
    fixtures::MakeMediaFolder(odd);
    FolderItem top = FolderItem::Volume(odd, RealFileSystem());
    EXPECT_EQ(top.ColonPath(), "Disk/2:");
    EXPECT_EQ(top.Child("OMFI MediaFiles").ColonPath(), "Disk/2:OMFI MediaFiles:");
}

// Parent gives nothing at the volume top, even though real folders lie above it on disk. Climbing
// from a file takes two steps, to the media folder and then to the volume, and stops there.
TEST_F(FolderItemTest, ParentsEndAtTheVolumeTop) {
    EXPECT_FALSE(volume.Parent());
    auto up = media.Child("clip.omf").Parent();
    ASSERT_TRUE(up);
    EXPECT_EQ(up->ShellPath(), mediaPath);
    EXPECT_EQ(up->VolumeName(), "Media");
    auto top = up->Parent();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->ShellPath(), volumePath);
    EXPECT_FALSE(top->Parent());
}

// A directory symlink exists and is a link, but IsFolder doesn't follow it, so it is no folder.
// The real folder media shows the reverse.
TEST_F(FolderItemTest, SymbolicLinkToAFolderIsNoFolder) {
    const std::string elsewhere = fixtures::MakeFolder(temp.Path("elsewhere"));
    std::filesystem::create_directory_symlink(elsewhere, mediaPath + "/link");
    FolderItem link = media.Child("link");
    EXPECT_TRUE(link.Exists());
    EXPECT_TRUE(link.IsSymlink());
    EXPECT_FALSE(link.IsFolder());
    EXPECT_TRUE(media.IsFolder());
    EXPECT_FALSE(media.IsSymlink());
}

// The payload is 1234 bytes, so Length is 1234. Count is 3 because it includes the dot file and
// the subfolder. A missing entry gives Length 0 and an empty CreationDate rather than an error.
TEST_F(FolderItemTest, LengthAndCount) {
    fixtures::WriteFileBytes(mediaPath + "/a.omf", fixtures::Payload(1234));
    fixtures::WriteFileBytes(mediaPath + "/.hidden", "x");
    fixtures::MakeFolder(mediaPath + "/P_sifted");
    EXPECT_EQ(media.Child("a.omf").Length(), 1234u);
    EXPECT_EQ(media.Child("gone.omf").Length(), 0u);
    EXPECT_EQ(media.Count(), 3);
    EXPECT_EQ(media.Child("P_sifted").Count(), 0);
    EXPECT_TRUE(media.Child("a.omf").CreationDate().has_value());
    EXPECT_FALSE(media.Child("gone.omf").CreationDate().has_value());
}

// The sidecar carries type "ATmf", a creator code and the fork. Length still counts only the four
// bytes of "data", not the sidecar.
TEST_F(FolderItemTest, MacMetadataFromSidecar) {
    const std::string path = mediaPath + "/clip";
    fixtures::WriteFileBytes(path, "data");
    const Bytes fork = fixtures::BuildResourceFork({{"OMF1", 1000, "abc", std::nullopt}});
    fixtures::WriteSidecar(path, "ATmf", "AvMC", fork);
    FolderItem clip = media.Child("clip");
    EXPECT_EQ(clip.MacType(), "ATmf");
    EXPECT_EQ(clip.ResourceFork(), fork);
    EXPECT_EQ(clip.ResourceForkLength(), fork.size());
    EXPECT_EQ(clip.Length(), 4u) << "the data fork alone";
}

// Same data, but the type and fork are set as extended attributes. The test is skipped where the
// file system refuses user attributes.
TEST_F(FolderItemTest, MacMetadataFromExtendedAttributes) {
    if (!fixtures::SupportsUserAttributes(temp.path())) GTEST_SKIP() << "no user xattrs here";
    const std::string path = mediaPath + "/clip";
    fixtures::WriteFileBytes(path, "data");
    const Bytes fork = fixtures::BuildResourceFork({{"OMF1", 1000, "abc", std::nullopt}});
    fixtures::SetFinderInfoAttribute(path, "Sd2f");
    fixtures::SetResourceForkAttribute(path, fork);
    FolderItem clip = media.Child("clip");
    EXPECT_EQ(clip.MacType(), "Sd2f");
    EXPECT_EQ(clip.ResourceForkLength(), fork.size());
}

// Three cases read as no type and no fork: a file with no sidecar, a sidecar with four zero bytes
// for both type and creator and no fork, and an entry that doesn't exist. ResourceFork gives an
// empty optional, not empty bytes.
TEST_F(FolderItemTest, NoMetadataGivesNoTypeAndNoFork) {
    fixtures::WriteFileBytes(mediaPath + "/plain.omf", "data");
    fixtures::WriteFileBytes(mediaPath + "/zero", "data");
    fixtures::WriteSidecar(mediaPath + "/zero", Bytes(4, '\0'), Bytes(4, '\0'));
    for (const char* name : {"plain.omf", "zero", "missing"}) {
        FolderItem item = media.Child(name);
        EXPECT_EQ(item.MacType(), "") << name;
        EXPECT_EQ(item.ResourceForkLength(), 0u) << name;
        EXPECT_FALSE(item.ResourceFork()) << name;
    }
}

// Linux's HFS+ driver: a file's resource fork is the entry "rsrc" inside it.
class HfsForks : public FileSystemWrapper {
public:
    HfsForks() : FileSystemWrapper(RealFileSystem()) {}
    // A path listed in forks is reported as an existing entry whose size is the stored fork
    // length. Every other path goes to the real file system through target_.
    FileInfo Stat(const std::string& p) override {
        if (auto it = forks.find(p); it != forks.end()) {
            FileInfo info;
            info.exists = true;
            info.size = it->second.size();
            return info;
        }
        return target_.Stat(p);
    }
    // The open is counted for every path before the lookup, forwarded ones included, so a test can
    // prove a path was never opened. A listed path is served from memory.
    std::unique_ptr<ReadableFile> OpenRead(const std::string& p, FileError* e) override {
        ++opens[p];
        if (auto it = forks.find(p); it != forks.end())
            return std::make_unique<MemoryFile>(it->second);
        return target_.OpenRead(p, e);
    }
    std::map<std::string, Bytes> forks;  // by the path of "name/rsrc"
    // Opens per path, read in the test to prove the "rsrc" entry of "both" was never opened.
    std::map<std::string, int> opens;
};

// Each of the three files gets a fake "rsrc" fork. "both" also has a sidecar with a different
// fork, and "empty" has its fork replaced by no bytes. The volume here is the media folder itself,
// seen through fs.
TEST_F(FolderItemTest, ResourceForkOfHfsPlusOnLinuxComesLast) {
    const Bytes hfs = fixtures::BuildResourceFork({{"OMF1", 1000, "hfs", std::nullopt}});
    const Bytes side = fixtures::BuildResourceFork({{"OMF1", 1000, "sidecar", std::nullopt}});
    HfsForks fs;
    for (const char* name : {"voice", "both", "empty"}) {
        fixtures::WriteFileBytes(mediaPath + "/" + name, "data");
        fs.forks[mediaPath + "/" + name + "/rsrc"] = hfs;
    }
    // Runs after the loop, so it overrides the fork the loop stored for "empty".
    fs.forks[mediaPath + "/empty/rsrc"] = "";
    fixtures::WriteSidecar(mediaPath + "/both", "Sd2f", "Sd2a", side);
    const FolderItem folder = FolderItem::Volume(mediaPath, fs);

    EXPECT_EQ(folder.Child("voice").ResourceFork(), hfs);
    EXPECT_EQ(folder.Child("voice").ResourceForkLength(), hfs.size());
    EXPECT_EQ(folder.Child("both").ResourceFork(), side);
    // The sidecar fork wins for "both", and its "rsrc" entry is never even opened.
    EXPECT_EQ(fs.opens[mediaPath + "/both/rsrc"], 0) << "looked at only when nothing else holds it";
    EXPECT_FALSE(folder.Child("empty").ResourceFork()) << "an empty fork is none";
    EXPECT_EQ(folder.Child("empty").ResourceForkLength(), 0u);

    // The copy of a file whose fork is only there carries it in a sidecar.
    const std::string target = fixtures::MakeFolder(temp.Path("Card"));
    FolderItem voice = folder.Child("voice");
    // The copy goes to a real folder through the same fs. The fork, found only as "rsrc", is
    // written out as a "._voice" sidecar, so reading the copy through the plain file system finds
    // the same bytes.
    ASSERT_TRUE(voice.CopyFileTo(FolderItem::Volume(target, fs)));
    EXPECT_THAT(ListFolder(target), ElementsAre("._voice", "voice"));
    EXPECT_EQ(FolderItem::Volume(target, RealFileSystem()).Child("voice").ResourceFork(), hfs);
}

// clip.omf is a real folder here, so its "rsrc" file is read as neither a fork nor a length.
TEST_F(FolderItemTest, RsrcFileInAFolderIsNoFork) {
    fixtures::MakeFolder(mediaPath + "/clip.omf");
    fixtures::WriteFileBytes(mediaPath + "/clip.omf/rsrc", "not a fork");
    EXPECT_FALSE(media.Child("clip.omf").ResourceFork());
    EXPECT_EQ(media.Child("clip.omf").ResourceForkLength(), 0u);
}

// WriteSidecar makes "._outside" in the temporary folder, and "._clip" is a symlink to it. MacType
// stays empty because the linked sidecar is not read.
TEST_F(FolderItemTest, SidecarThatIsALinkIsNotFollowed) {
    const std::string path = mediaPath + "/clip";
    fixtures::WriteFileBytes(path, "data");
    fixtures::WriteSidecar(temp.Path("outside"), "ATmf", "AvMC");
    std::filesystem::create_symlink(temp.Path("._outside"), mediaPath + "/._clip");
    EXPECT_EQ(media.Child("clip").MacType(), "");
}

// Sample data read from disk. The expected counts are those of that sample file, and the fork
// bytes returned are parsed again by ResourceFork to reach one resource.
TEST_F(FolderItemTest, SampleSidecarBesideItsFile) {
    MT_REQUIRE_REALDATA();
    const std::string folder = fixtures::RealDataPath("appledouble/ciderpress2");
    FolderItem docs = FolderItem::Volume(folder, RealFileSystem()).Child("gshk.docs");
    ASSERT_TRUE(docs.Exists());
    EXPECT_EQ(docs.MacType(), "TEXT");
    EXPECT_EQ(docs.ResourceForkLength(), 575u);
    EXPECT_EQ(docs.Length(), 28920u);
    auto fork = docs.ResourceFork();
    ASSERT_TRUE(fork);
    EXPECT_EQ(ResourceFork(*fork).Resource("ckid", 128)->size(), 113u);
}

// The sidecar yields no type but a 286-byte fork. That is the size the resource fork tests give
// for a fork with no resources, and this one parses as valid and empty.
TEST_F(FolderItemTest, SampleSidecarWithEmptyTypeCode) {
    MT_REQUIRE_REALDATA();
    // The sample is a "._" file renamed; it needs its "._" name beside a file to be found.
    auto sidecar =
        fixtures::ReadFileBytes(fixtures::RealDataPath("appledouble/exiftool/MacOS.macos"));
    ASSERT_TRUE(sidecar);
    fixtures::WriteFileBytes(mediaPath + "/._clip", *sidecar);
    fixtures::WriteFileBytes(mediaPath + "/clip", "data");
    FolderItem clip = media.Child("clip");
    EXPECT_EQ(clip.MacType(), "");
    EXPECT_EQ(clip.ResourceForkLength(), 286u);
    ResourceFork fork(*clip.ResourceFork());
    EXPECT_TRUE(fork.valid());
    EXPECT_TRUE(fork.resources().empty());
}

// The file and its sidecar both move into P_sifted, and LastErrorCode goes back to 0 on success.
// The item a keeps its old path, so afterwards it names nothing.
TEST_F(FolderItemTest, MoveTakesTheSidecarAndNeverReplaces) {
    fixtures::WriteFileBytes(mediaPath + "/a.omf", "new");
    fixtures::WriteSidecar(mediaPath + "/a.omf", "ATmf", "AvMC");
    fixtures::MakeFolder(mediaPath + "/P_sifted");
    FolderItem a = media.Child("a.omf");
    ASSERT_TRUE(a.MoveFileTo(media.Child("P_sifted")));
    EXPECT_EQ(a.LastErrorCode(), 0);
    EXPECT_THAT(ListFolder(mediaPath + "/P_sifted"), ElementsAre("._a.omf", "a.omf"));
    EXPECT_THAT(ListFolder(mediaPath), ElementsAre("P_sifted"));
    EXPECT_FALSE(a.Exists()) << "the reference keeps naming the old place";

    // A second a.omf is moved onto the first: the move fails with kFileExistsCode, and neither
    // file's contents change.
    fixtures::WriteFileBytes(mediaPath + "/a.omf", "other");
    FolderItem again = media.Child("a.omf");
    EXPECT_FALSE(again.MoveFileTo(media.Child("P_sifted")));
    EXPECT_EQ(again.LastErrorCode(), kFileExistsCode);
    EXPECT_EQ(fixtures::ReadFileBytes(mediaPath + "/a.omf"), "other");
    EXPECT_EQ(fixtures::ReadFileBytes(mediaPath + "/P_sifted/a.omf"), "new");
}

// The data file is renamed first and the sidecar second. Failing the second rename with EACCES
// makes the move put the data file back. Both files end where they started, P_sifted stays empty,
// and the errno shows as kAccessDeniedCode.
TEST_F(FolderItemTest, MoveGoesBackWhenTheSidecarCannotFollow) {
    fixtures::FaultInjectingFileSystem fs(RealFileSystem());
    fixtures::WriteFileBytes(mediaPath + "/a.omf", "data");
    fixtures::WriteSidecar(mediaPath + "/a.omf", "ATmf", "AvMC");
    fixtures::MakeFolder(mediaPath + "/P_sifted");
    fs.FailNthRename(2, EACCES);  // the sidecar's
    FolderItem a = fixtures::ItemOnVolume(volumePath, "OMFI MediaFiles/a.omf", fs);
    EXPECT_FALSE(a.MoveFileTo(fixtures::ItemOnVolume(volumePath, "OMFI MediaFiles/P_sifted", fs)));
    EXPECT_EQ(a.LastErrorCode(), kAccessDeniedCode);
    EXPECT_THAT(ListFolder(mediaPath), ElementsAre("._a.omf", "P_sifted", "a.omf"));
    EXPECT_THAT(ListFolder(mediaPath + "/P_sifted"), ElementsAre());
}

// At 3 MiB + 17 bytes, the copy spans several pieces and ends with a part piece. The sidecar is
// copied byte for byte, and a user attribute is copied where the file system allows one.
TEST_F(FolderItemTest, CopyTakesDataAttributesAndSidecarAndNeverReplaces) {
    const Bytes data = fixtures::Payload(3 * 1024 * 1024 + 17);
    fixtures::WriteFileBytes(mediaPath + "/a.omf", data);
    fixtures::WriteSidecar(mediaPath + "/a.omf", "ATmf", "AvMC");
    const bool xattrs = fixtures::SupportsUserAttributes(temp.path());
    if (xattrs) fixtures::SetAttribute(mediaPath + "/a.omf", "user.mactarnwick.note", "kept");
    const std::string target = fixtures::MakeFolder(temp.Path("Backup"));
    FolderItem a = media.Child("a.omf");
    ASSERT_TRUE(a.CopyFileTo(FolderItem::Volume(target, RealFileSystem())));
    EXPECT_THAT(ListFolder(target), ElementsAre("._a.omf", "a.omf"));
    EXPECT_EQ(fixtures::ReadFileBytes(target + "/a.omf"), data);
    EXPECT_EQ(fixtures::ReadFileBytes(target + "/._a.omf"),
              fixtures::ReadFileBytes(mediaPath + "/._a.omf"));
    if (xattrs) {
        EXPECT_EQ(fixtures::GetAttribute(target + "/a.omf", "user.mactarnwick.note"), "kept");
    }
    EXPECT_EQ(fixtures::ReadFileBytes(mediaPath + "/a.omf"), data) << "the source stays";

    // A target that already holds b.omf keeps its "old" bytes, and the copy fails with
    // kFileExistsCode.
    fixtures::WriteFileBytes(mediaPath + "/b.omf", "b");
    fixtures::WriteFileBytes(target + "/b.omf", "old");
    FolderItem b = media.Child("b.omf");
    EXPECT_FALSE(b.CopyFileTo(FolderItem::Volume(target, RealFileSystem())));
    EXPECT_EQ(b.LastErrorCode(), kFileExistsCode);
    EXPECT_EQ(fixtures::ReadFileBytes(target + "/b.omf"), "old");
}

// Progress comes after each 1 MiB piece. Traced for 3.5 MiB (3670016 bytes), it comes at 1, 2 and
// 3 MiB and then at 3670016, always with the total. An empty file reports nothing. The check
// inside the callback shows the copy is written under another name and gets its own name only at
// the end.
TEST_F(FolderItemTest, CopyTellsItsProgressAfterEachPiece) {
    const uint64_t size = 3 * 1024 * 1024 + 512 * 1024;
    fixtures::WriteFileBytes(mediaPath + "/long.omf", fixtures::Payload(size));
    fixtures::WriteFileBytes(mediaPath + "/empty.omf", "");
    const std::string target = fixtures::MakeFolder(temp.Path("Backup"));
    std::vector<std::pair<uint64_t, uint64_t>> told;
    const CopyProgress progress = [&](uint64_t done, uint64_t total) {
        // Told between pieces: the copy has no name yet.
        EXPECT_FALSE(PathExists(target + "/long.omf"));
        told.emplace_back(done, total);
    };

    FolderItem item = media.Child("long.omf");
    ASSERT_TRUE(item.CopyFileTo(FolderItem::Volume(target, RealFileSystem()), progress));

    EXPECT_THAT(told,
                ElementsAre(std::pair{uint64_t(1) << 20, size}, std::pair{uint64_t(2) << 20, size},
                            std::pair{uint64_t(3) << 20, size}, std::pair{size, size}));
    told.clear();
    FolderItem empty = media.Child("empty.omf");
    ASSERT_TRUE(empty.CopyFileTo(FolderItem::Volume(target, RealFileSystem()), progress));
    EXPECT_THAT(told, ElementsAre());
}

// The names are 255 and 254 bytes long, and the third is checked by ASSERT_LE. Each runs in its
// own temporary folder, so only that name's copy lands in Backup.
TEST_F(FolderItemTest, CopyOfTheLongestNameSucceeds) {
    // The copy's hidden temporary must fit the name limit of the file system too.
    for (const Bytes& name :
         {Bytes(255, 'n'), Bytes(250, 'n') + ".omf",
          Bytes(225, 'n') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
                            "\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.o"}) {
        ASSERT_LE(name.size(), 255u);
        fixtures::TempFolder folder;
        fixtures::WriteFileBytes(folder.Path(name), "data");
        const std::string target = fixtures::MakeFolder(folder.Path("Backup"));
        FolderItem file = FolderItem::Volume(folder.path(), RealFileSystem()).Child(name);
        // On failure the message explains why the copy or its temporary was refused.
        EXPECT_TRUE(file.CopyFileTo(FolderItem::Volume(target, RealFileSystem())))
            << file.LastErrorMessage();
        EXPECT_EQ(ListFolder(target), std::vector<std::string>{name});
    }
}

// The codes a real folder gives without any injected failure.
TEST_F(FolderItemTest, ErrorCodesOfMissingSourceOrTarget) {
    fixtures::WriteFileBytes(mediaPath + "/a.omf", "data");
    FolderItem a = media.Child("a.omf");
    FolderItem gone = media.Child("gone.omf");
    FolderItem nowhere = volume.Child("no such folder");
    struct Row {
        const char* what;
        FolderItem source;
        bool copy;
        FolderItem target;
        int code;
    };
    // A missing target folder gives kDestinationMissingCode, and a missing source gives
    // kFileNotFoundCode, for move and copy alike. Row is taken by value, so each row works on its
    // own copies of the items.
    for (Row row : {Row{"move into missing folder", a, false, nowhere, kDestinationMissingCode},
                    Row{"copy into missing folder", a, true, nowhere, kDestinationMissingCode},
                    Row{"move of missing file", gone, false, volume, kFileNotFoundCode},
                    Row{"copy of missing file", gone, true, volume, kFileNotFoundCode}}) {
        bool done =
            row.copy ? row.source.CopyFileTo(row.target) : row.source.MoveFileTo(row.target);
        EXPECT_FALSE(done) << row.what;
        EXPECT_EQ(row.source.LastErrorCode(), row.code) << row.what;
    }
    // The failed calls create nothing in either folder.
    EXPECT_THAT(ListFolder(mediaPath), ElementsAre("a.omf"));
    EXPECT_THAT(ListFolder(volumePath), ElementsAre("OMFI MediaFiles"));
}

TEST_F(FolderItemTest, ItsVolumeHoldsIt) {
    // The volume root must be a leading part of the path and lie on the same device as the path.
    FolderItem item = FolderItem::OnItsVolume(mediaPath, RealFileSystem());
    EXPECT_EQ(item.ShellPath(), mediaPath);
    EXPECT_EQ(mediaPath.rfind(item.VolumeRoot(), 0), 0u) << item.VolumeRoot();
    EXPECT_EQ(RealFileSystem().Stat(item.VolumeRoot()).device,
              RealFileSystem().Stat(mediaPath).device);
}

// Devices as a file system reports them: "/Volumes/Media" and below on device 7, the rest
// on device 1; and, when asked, no devices at all.
class DeviceMap : public FileSystemWrapper {
public:
    DeviceMap() : FileSystemWrapper(RealFileSystem()) {}
    // Paths under "/nowhere" are reported as missing, with a default FileInfo. Every other path is
    // an existing folder, on device 7 under "/Volumes/Media" and on device 1 elsewhere, with no
    // device set when tellsDevices is false.
    FileInfo Stat(const std::string& p) override {
        if (p.rfind("/nowhere", 0) == 0) return {};
        FileInfo info;
        info.exists = info.isFolder = true;
        if (tellsDevices) info.device = p.rfind("/Volumes/Media", 0) == 0 ? 7 : 1;
        return info;
    }
    bool tellsDevices = true;
};

// Traced: from ".../Spot30_sifted" the climb goes through device 7 up to "/Volumes/Media" and
// stops, because "/Volumes" is on device 1. "/Users/editor/Cuts" is on device 1 all the way, so it
// climbs to "/". A missing path is its own root.
TEST(FolderItemVolumeTest, OnItsVolumeClimbsWhileTheDeviceStaysTheSame) {
    DeviceMap fs;
    struct Row {
        const char* path;
        const char* root;
    };
    for (const Row& row : {Row{"/Volumes/Media/OMFI MediaFiles/Spot30_sifted", "/Volumes/Media"},
                           Row{"/Volumes/Media", "/Volumes/Media"}, Row{"/Users/editor/Cuts", "/"},
                           Row{"/nowhere/Cuts", "/nowhere/Cuts"}}) {
        FolderItem item = FolderItem::OnItsVolume(row.path, fs);
        EXPECT_EQ(item.VolumeRoot(), row.root) << row.path;
        EXPECT_EQ(item.ShellPath(), row.path);
        // The item keeps the FileSystem it was given, the same object rather than another
        // instance.
        EXPECT_EQ(&item.fileSystem(), &fs);
    }
    // Where devices are unknown, the volume is the path's root.
    fs.tellsDevices = false;
    // With no device numbers, every level reads the same, so the climb runs to "/".
    EXPECT_EQ(FolderItem::OnItsVolume("/Volumes/Media/Cuts", fs).VolumeRoot(), "/");
}

// Resolve follows a directory link, a file link reached through that directory link, and a path
// with "..". A missing path and a dangling link both give nullopt.
TEST(FolderItemVolumeTest, ResolveFollowsEveryLinkToTheRealPlace) {
    fixtures::TempFolder temp;
    FileSystem& fs = RealFileSystem();
    const std::string folder = fixtures::MakeFolder(temp.Path("Real/Cuts"));
    fixtures::WriteFileBytes(folder + "/Scene 12.avb", "bin");
    std::filesystem::create_directory_symlink(folder, temp.Path("Cuts link"));
    std::filesystem::create_symlink(temp.Path("Cuts link/Scene 12.avb"), temp.Path("Bin link"));
    std::filesystem::create_symlink(temp.Path("gone"), temp.Path("Dangling"));
    const auto real = fs.Resolve(folder);
    ASSERT_TRUE(real);
    // The expected value is canonical() of the folder, so any link above the temporary folder
    // resolves the same on both sides.
    EXPECT_EQ(*real, std::filesystem::canonical(folder).string());

    EXPECT_EQ(fs.Resolve(temp.Path("Cuts link")), *real);
    EXPECT_EQ(fs.Resolve(temp.Path("Bin link")), *real + "/Scene 12.avb");
    EXPECT_EQ(fs.Resolve(temp.Path("Real/../Cuts link/Scene 12.avb")), *real + "/Scene 12.avb");
    EXPECT_EQ(fs.Resolve(temp.Path("missing")), std::nullopt);
    EXPECT_EQ(fs.Resolve(temp.Path("Dangling")), std::nullopt);
}

}  // namespace
}  // namespace mt
