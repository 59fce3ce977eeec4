/*
 * Checks FileList's view of one folder. Its entries come in byte order of their names, each with
 * its kind, its visibility and a FolderItem. A listing started with ListMeanwhile and collected
 * later must match a direct List call, and a missing folder or a plain file lists nothing.
 */
#include "platform/file_list.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "fixtures/media_files.h"
#include "fixtures/temp_folder.h"

namespace mt {
namespace {

TEST(FileList, EntriesWithKindVisibilityAndItem) {
    fixtures::TempFolder temp;
    const std::string folder = fixtures::MakeFolder(temp.Path("OMFI MediaFiles"));
    fixtures::WriteFileBytes(folder + "/b.omf", "x");
    fixtures::WriteFileBytes(folder + "/._b.omf", "x");
    fixtures::WriteFileBytes(folder + "/.DS_Store", "x");
    fixtures::MakeFolder(folder + "/P_sifted");
    fixtures::MakeFolder(temp.Path("elsewhere"));
    // This is a symbolic link to a folder, named like a sifted folder.
    std::filesystem::create_directory_symlink(temp.Path("elsewhere"), folder + "/link_sifted");
    std::filesystem::create_symlink(folder + "/b.omf", folder + "/a.omf");

    FileList list(FolderItem::Volume(folder, RealFileSystem()));
    struct Row {
        const char* name;
        bool directory;
        bool visible;
    };
    // Names come in byte order, so upper case comes before lower case. Names starting with a dot
    // are hidden, and so are both symbolic links; the link to a folder is not reported as a
    // directory.
    const std::vector<Row> expected = {{".DS_Store", false, false}, {"._b.omf", false, false},
                                       {"P_sifted", true, true},    {"a.omf", false, false},
                                       {"b.omf", false, true},      {"link_sifted", false, false}};
    ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(list.Name(i), expected[i].name);
        EXPECT_EQ(list.Directory(i), expected[i].directory);
        EXPECT_EQ(list.Visible(i), expected[i].visible);
        // Every item's volume root is the listed folder itself, since the list was opened with
        // Volume on it.
        EXPECT_EQ(list.Item(i).ShellPath(), folder + "/" + expected[i].name);
        EXPECT_EQ(list.Item(i).VolumeRoot(), folder);
    }
}

// A scan lists its media folder on another thread while it reads the database.
TEST(FileList, AListingMadeMeanwhileIsTheListing) {
    fixtures::TempFolder temp;
    const std::string folder = fixtures::MakeFolder(temp.Path("OMFI MediaFiles"));
    // The 300 files give the listing made meanwhile some work to do.
    for (int i = 0; i < 300; ++i) fixtures::WriteFileBytes(folder + "/" + std::to_string(i), "x");
    fixtures::MakeFolder(folder + "/P_sifted");
    FileSystemWrapper wrapped(RealFileSystem());  // lists here and now
    for (FileSystem* fs : {&RealFileSystem(), static_cast<FileSystem*>(&wrapped)}) {
        // A missing path must give the same result both ways.
        for (const std::string& path : {folder, temp.Path("missing")}) {
            // The pending listing is started before the direct one and collected only after it, so
            // the two overlap.
            auto pending = fs->ListMeanwhile(path);
            const std::vector<DirEntry> listed = fs->List(path);
            const std::vector<DirEntry> meanwhile = pending.get();
            ASSERT_EQ(meanwhile.size(), listed.size()) << path;
            for (size_t i = 0; i < listed.size(); ++i) {
                EXPECT_EQ(meanwhile[i].name, listed[i].name);
                EXPECT_EQ(meanwhile[i].isFolder, listed[i].isFolder);
            }
        }
    }
}

TEST(FileList, MissingFolderOrFileIsEmpty) {
    fixtures::TempFolder temp;
    fixtures::WriteFileBytes(temp.Path("file"), "x");
    EXPECT_EQ(FileList(FolderItem::Volume(temp.Path("missing"), RealFileSystem())).Count(), 0);
    EXPECT_EQ(FileList(FolderItem::Volume(temp.Path("file"), RealFileSystem())).Count(), 0);
}

}  // namespace
}  // namespace mt
