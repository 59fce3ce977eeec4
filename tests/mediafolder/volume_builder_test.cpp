// The volume builder that the tests, mactarnwick-bench and the sample volume share, read back
// by the media folder it stands in for: each database byte order lists the listed files with
// their mob ids, the rest are found by the folder scan; files kept apart by size keep the
// bytes the unit tests' figures were worked out on; media folders lie where they are asked.

#include <filesystem>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "fixtures/mac_metadata_builders.h"
#include "fixtures/media_files.h"
#include "fixtures/temp_folder.h"
#include "fixtures/volume_builder.h"
#include "mediafolder/tarnwicker.h"

namespace mt {
namespace {

using namespace fixtures;

TEST(VolumeBuilderTest, EachDatabaseListsTheListedFilesAndTheScanFindsTheRest) {
    const struct {
        Database database;
        const char* name;
    } cases[] = {{Database::BigEndian, "big-endian"},
                 {Database::LittleEndian, "little-endian"},
                 {Database::None, "no database"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const TestVolume volume =
            BuildVolume(temp.path(), "Media",
                        {{.files = {{"A.omf", "Spot30", 300, true},
                                    {"B.omf", "Trailer", 400},
                                    {"C.omf", "Spot30", 500, false, "Spot30_sifted", false}},
                          .database = c.database,
                          .firstMobId = 40}});
        ASSERT_EQ(volume.mediaFolders,
                  std::vector<std::string>{temp.Path("Media/OMFI MediaFiles")});
        EXPECT_EQ(volume.media, volume.mediaFolders.front());
        EXPECT_EQ(volume.PathOf("C.omf"), volume.MediaPath("Spot30_sifted/C.omf"));
        EXPECT_EQ(volume.mobIds, (std::vector<Bytes>{MobId(40), MobId(41), MobId(42)}));
        EXPECT_TRUE(PathExists(SidecarPathOf(volume.PathOf("A.omf"))));
        EXPECT_FALSE(PathExists(SidecarPathOf(volume.PathOf("B.omf"))));
        EXPECT_EQ(PathExists(volume.MediaPath(std::string(kDatabaseName))),
                  c.database != Database::None);

        Tarnwicker folder(FolderItem::Volume(volume.top, RealFileSystem()), false);
        folder.ReadDatabase();
        std::map<Bytes, std::pair<std::string, Bytes>> read;  // source and mob id, by name
        for (const auto& m : folder.MediaFiles) {
            read[m->filename] = {m->informationsource, m->premob};
            // The folder scan names the folder it found a file in.
            const VolumeFile& file = volume.File(m->filename);
            const std::string found =
                "[" + (file.folder.empty() ? std::string(kMediaFolderName) : file.folder) + "]";
            EXPECT_EQ(m->project, file.project + (m->informationsource == "F" ? found : ""))
                << m->filename;
        }
        if (c.database == Database::None) {
            EXPECT_EQ(read.size(), 3u);
            for (const auto& [name, what] : read) EXPECT_EQ(what.first, "F") << name;
        } else {
            EXPECT_EQ(read["A.omf"], std::make_pair(std::string("D"), MobId(40)));
            EXPECT_EQ(read["B.omf"], std::make_pair(std::string("D"), MobId(41)));
            EXPECT_EQ(read["C.omf"].first, "F");
        }
    }
}

// Kept apart by size, the n-th file is the media file of payload + n bytes from seed 1; kept
// apart by bytes, the file of payload bytes from seed n + 1.
TEST(VolumeBuilderTest, FilesAreKeptApartBySizeOrByBytes) {
    TempFolder temp;
    const TestVolume bySize =
        BuildOmfiVolume(temp.path(), "BySize", {{"A.omf", "P"}, {"B.omf", "P"}});
    const TestVolume byBytes =
        BuildVolume(temp.path(), "ByBytes", {{.files = {{"A.omf", "P"}, {"B.omf", "P"}}}});
    for (int n = 0; n < 2; ++n) {
        const Bytes& name = bySize.files[size_t(n)].name;
        EXPECT_EQ(ReadFileBytes(bySize.PathOf(name)),
                  BuildMediaFileBytes("P", 200 + size_t(n)).bytes);
        EXPECT_EQ(ReadFileBytes(byBytes.PathOf(name)), MediaBytes("P", 200, unsigned(n) + 1));
    }
    EXPECT_EQ(MediaBytes("P", 200, 1), BuildMediaFileBytes("P", 200).bytes);
    EXPECT_NE(ReadFileBytes(byBytes.PathOf("A.omf")), ReadFileBytes(byBytes.PathOf("B.omf")));
}

// A media folder is wherever it is asked for, each with its own database and mob ids.
TEST(VolumeBuilderTest, MediaFoldersLieWhereTheyAreAsked) {
    TempFolder temp;
    const TestVolume volume = BuildVolume(temp.path(), "Media",
                                          {{.files = {{"A.omf", "Spot30"}}},
                                           {.path = "Avid MediaFiles/Other",
                                            .files = {{"B.omf", "Trailer"}},
                                            .database = Database::LittleEndian,
                                            .firstMobId = 7,
                                            .mobId = MixedMobId}});
    EXPECT_EQ(volume.mediaFolders,
              (std::vector<std::string>{temp.Path("Media/OMFI MediaFiles"),
                                        temp.Path("Media/Avid MediaFiles/Other")}));
    EXPECT_EQ(volume.PathOf("B.omf"), temp.Path("Media/Avid MediaFiles/Other/B.omf"));
    EXPECT_EQ(volume.MobIdOf("A.omf"), MobId(1));
    EXPECT_EQ(volume.MobIdOf("B.omf"), MixedMobId(7));
    EXPECT_EQ(ListFolder(temp.Path("Media/Avid MediaFiles/Other")),
              (std::vector<std::string>{"B.omf", std::string(kDatabaseName)}));
    EXPECT_THROW(volume.PathOf("C.omf"), std::runtime_error);
}

}  // namespace
}  // namespace mt
