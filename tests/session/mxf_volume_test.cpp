// A volume of today's media beside the old: "OMFI MediaFiles" and the MXF media folders
// "Avid MediaFiles/MXF/1" and "/2" (with "Creating", a hidden folder and hostile .mxf files
// among them). Each media folder is a row of its own; a project spread over all of them is one
// row of the Projects list with all its files; sift, unsift, copy, the volume sift and the
// bins work on the MXF folders as on "OMFI MediaFiles".

#include <filesystem>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures/database_builders.h"
#include "fixtures/media_files.h"
#include "fixtures/media_ledger.h"
#include "fixtures/mxf_builders.h"
#include "fixtures/volume_builder.h"
#include "session_harness.h"

namespace mt {
namespace {

using namespace fixtures;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class MxfVolumeTest : public SessionTest {
protected:
    void SetUp() override {
        // MXF/1 lists its files in a database (little-endian, as the real one); MXF/2 has
        // none, so its files are read from their headers; "OMFI MediaFiles" holds Spot30 too.
        volume = BuildVolume(
            temp.path(), "Media",
            {{.files = {{"Spot30 old.omf", "Spot30", 900}, {"Promo old.omf", "Promo", 800}}},
             {.path = "Avid MediaFiles/MXF/1",
              .files = {{"Spot30 V1.mxf", "Spot30", 3000, true},
                        {"Spot30 A1.mxf", "Spot30", 2000},
                        {"Trailer V1.mxf", "Trailer", 2500}},
              .database = Database::LittleEndian,
              .firstMobId = 100,
              .format = FileFormat::Mxf},
             {.path = "Avid MediaFiles/MXF/2",
              .files = {{"Spot30 V2.mxf", "Spot30", 1500}, {"Trailer A2.mxf", "Trailer", 1200}},
              .database = Database::None,
              .firstMobId = 200,
              .format = FileFormat::Mxf}});
        mxf = temp.Path("Media/Avid MediaFiles/MXF");
        // Not media folders of their own: where media is captured, a hidden folder, a
        // parked project, a link.
        for (const char* folder : {"Creating", ".hidden", "Old_sifted"}) {
            MakeFolder(mxf + "/" + folder);
            WriteMxfFile(mxf + "/" + folder + "/x " + folder + ".mxf", {});
        }
        std::filesystem::create_directory_symlink(mxf + "/2", mxf + "/Linked");
        // Hostile files that call themselves MXF.
        WriteFileBytes(mxf + "/2/empty.mxf", "");
        WriteFileBytes(mxf + "/2/text.mxf", "not an MXF file at all");
        MxfOptions cut;
        cut.cutAt = 600;  // in the primer pack
        WriteMxfFile(mxf + "/2/cut.mxf", cut);
        // The media files (the databases, two of one name, stay out of the ledger).
        for (const auto& file : volume.files) ledger.Record(volume.PathOf(file));
        for (const char* name : {"empty.mxf", "text.mxf", "cut.mxf"}) {
            ledger.Record(mxf + "/2/" + name);
        }
        volumes = {volume.top};
    }

    std::vector<std::string> VolumeTexts() const {
        std::vector<std::string> out;
        for (const auto& row : session->volumeRows()) out.push_back(row.text);
        return out;
    }
    const ProjectRow* Row(const std::vector<ProjectRow>& rows, const Bytes& name) const {
        for (const auto& row : rows) {
            if (row.project->projectname == name) return &row;
        }
        return nullptr;
    }
    std::set<Bytes> FilesOf(const ProjectRow* row) const {
        std::set<Bytes> names;
        if (row) {
            for (const auto& media : row->project->MediaFiles) names.insert(media->filename);
        }
        return names;
    }

    TestVolume volume;
    std::string mxf;
    MediaLedger ledger;
};

TEST_F(MxfVolumeTest, EachMediaFolderIsARowAndEachProjectOneRowOverThemAll) {
    OpenAndScan();

    const std::vector<std::string> rows = VolumeTexts();
    ASSERT_EQ(rows.size(), 3u) << ::testing::PrintToString(rows);
    EXPECT_THAT(rows[0], ::testing::StartsWith("Media - 2 Files"));
    EXPECT_THAT(rows[1], ::testing::StartsWith("Media:Avid MediaFiles:MXF:1 - 3 Files"));
    EXPECT_THAT(rows[2], ::testing::StartsWith("Media:Avid MediaFiles:MXF:2 - 0 Files"));
    EXPECT_THAT(rows[2], ::testing::EndsWith(" - no Media Database"));

    const ProjectRow* spot = Row(session->projectRows(), "Spot30");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(FilesOf(spot), (std::set<Bytes>{"Spot30 old.omf", "Spot30 V1.mxf", "Spot30 A1.mxf",
                                              "Spot30 V2.mxf"}));
    EXPECT_EQ(FilesOf(Row(session->projectRows(), "Trailer")),
              (std::set<Bytes>{"Trailer V1.mxf", "Trailer A2.mxf"}));
    // The files that name no project (the hostile ones) are the nameless project's; no file of
    // "Creating", a hidden folder, a link or a parked project is read as a media folder's.
    EXPECT_EQ(FilesOf(Row(session->projectRows(), "")),
              (std::set<Bytes>{"empty.mxf", "text.mxf", "cut.mxf"}));
    EXPECT_THAT(session->siftedProjectRows(), IsEmpty());
    for (const auto& file : session->fileRows()) {
        EXPECT_EQ(file.cells[FileRow::kName].rfind("x ", 0), std::string::npos);
        // A file of an MXF media folder lies on its volume, as one of "OMFI MediaFiles".
        EXPECT_EQ(file.cells[FileRow::kVolume], "Media") << file.cells[FileRow::kName];
    }
}

TEST_F(MxfVolumeTest, SiftUnsiftAndCopyWorkInEveryMediaFolder) {
    OpenAndScan();
    ASSERT_TRUE(session->FindProjectRow(ListId::Projects, "Spot30"));
    session->SetSelection(ListId::Projects, {*session->FindProjectRow(ListId::Projects, "Spot30")});

    EXPECT_EQ(session->SiftProject(), Outcome::Done);
    EXPECT_THAT(hooks.messages, IsEmpty());
    // Each file into the "_sifted" folder of the media folder it was in.
    for (const char* path : {"OMFI MediaFiles/Spot30_sifted/Spot30 old.omf",
                             "Avid MediaFiles/MXF/1/Spot30_sifted/Spot30 V1.mxf",
                             "Avid MediaFiles/MXF/1/Spot30_sifted/._Spot30 V1.mxf",
                             "Avid MediaFiles/MXF/1/Spot30_sifted/Spot30 A1.mxf",
                             "Avid MediaFiles/MXF/2/Spot30_sifted/Spot30 V2.mxf"}) {
        EXPECT_TRUE(PathExists(volume.top + "/" + path)) << path;
    }
    EXPECT_THAT(ledger.CheckEachOnce({volume.top}), IsEmpty());
    // After the scan the sift ends with, the sifted project is one row over the three folders.
    const ProjectRow* sifted = Row(session->siftedProjectRows(), "Spot30[Spot30_sifted]");
    ASSERT_NE(sifted, nullptr);
    EXPECT_EQ(FilesOf(sifted).size(), 4u);
    // The databases still name the sifted files where they were; nothing is missing, and
    // Spot30 is no project of no files.
    EXPECT_EQ(Row(session->projectRows(), "Spot30"), nullptr);
    for (const std::string& row : VolumeTexts()) {
        EXPECT_THAT(row, ::testing::Not(::testing::HasSubstr("files missing")));
    }
    size_t spotRows = 0;
    for (const auto& file : session->fileRows()) {
        if (file.cells[FileRow::kProject].rfind("Spot30", 0) != 0) continue;
        ++spotRows;
        EXPECT_FALSE(file.italic) << file.cells[FileRow::kName];
    }
    EXPECT_EQ(spotRows, 4u);

    // Copied from their sifted folders, then unsifted back where they were.
    FakeChooser target;
    target.answer = temp.Path("Copy");
    session->SetSelection(
        ListId::SiftedProjects,
        {*session->FindProjectRow(ListId::SiftedProjects, "Spot30[Spot30_sifted]")});
    session->SetSelection(ListId::Projects, {});
    EXPECT_EQ(session->UnsiftProject(), Outcome::Done);
    EXPECT_THAT(hooks.messages, IsEmpty());
    EXPECT_TRUE(PathExists(mxf + "/1/Spot30 V1.mxf"));
    EXPECT_TRUE(PathExists(mxf + "/1/._Spot30 V1.mxf"));
    EXPECT_TRUE(PathExists(mxf + "/2/Spot30 V2.mxf"));
    EXPECT_THAT(ledger.CheckEachOnce({volume.top}), IsEmpty());

    session->SetSelection(ListId::Projects, {*session->FindProjectRow(ListId::Projects, "Spot30")});
    EXPECT_EQ(session->CopyProject(target()), Outcome::Done);
    EXPECT_THAT(hooks.messages, IsEmpty());
    EXPECT_THAT(ListCopies(temp.Path("Copy")),
                UnorderedElementsAre("Spot30 old.omf", "Spot30 V1.mxf", "._Spot30 V1.mxf",
                                     "Spot30 A1.mxf", "Spot30 V2.mxf"));
}

TEST_F(MxfVolumeTest, TheVolumeSiftSiftsEachMediaFolderIntoItsOwnFolders) {
    OpenAndScan();
    EXPECT_EQ(session->SiftVolumes(), Outcome::Done);
    EXPECT_THAT(hooks.messages, IsEmpty());
    EXPECT_TRUE(PathExists(mxf + "/1/Trailer_sifted/Trailer V1.mxf"));
    EXPECT_TRUE(PathExists(mxf + "/2/Trailer_sifted/Trailer A2.mxf"));
    EXPECT_TRUE(PathExists(mxf + "/2/Spot30_sifted/Spot30 V2.mxf"));
    EXPECT_TRUE(PathExists(volume.media + "/Promo_sifted/Promo old.omf"));
    // The files that name no project go into the folder of the nameless project.
    EXPECT_TRUE(PathExists(mxf + "/2/_sifted/text.mxf"));
    EXPECT_THAT(ledger.CheckEachOnce({volume.top}), IsEmpty());
}

// A bin holds each id in its own byte order: the MXF files' ids (from their headers, or from a
// little-endian database) are found in a little-endian bin and in a big-endian one.
TEST_F(MxfVolumeTest, BinsFindTheMediaTheyUseInEitherByteOrder) {
    OpenAndScan();
    const std::vector<Bytes> used = {"Spot30 V1.mxf", "Spot30 V2.mxf", "Trailer A2.mxf"};
    for (const BinByteOrder order : {BinByteOrder::Little, BinByteOrder::Big}) {
        const bool little = order == BinByteOrder::Little;
        SCOPED_TRACE(little ? "IIII" : "MMMM");
        Bytes bin = BinHeader(order) + Payload(300, 3);
        for (const Bytes& name : used) {
            const auto pair = MobIdPair::FromDatabaseId(volume.MobIdOf(name), false);
            bin += Payload(40, 5) + pair->InByteOrder(little);
        }
        const std::string path = temp.Path(little ? "little.avb" : "big.avb");
        WriteFileBytes(path, bin + Payload(100, 7));
        EXPECT_EQ(session->AddBinFile(path), Outcome::Done);
        const auto& row = session->binRows().back();
        std::set<Bytes> found;
        for (const auto& media : row.bin->MediaFiles) found.insert(media->filename);
        EXPECT_EQ(found, std::set<Bytes>(used.begin(), used.end()));
        session->SetSelection(ListId::Bins, {});
    }
    // A file with no byte order mark is no bin, and says so.
    const std::string odd = temp.Path("odd.avb");
    WriteFileBytes(odd, BinHeader(BinByteOrder::Unknown) + Payload(300, 3));
    session->AddBinFile(odd);
    EXPECT_THAT(session->binRows().back().text,
                ::testing::EndsWith("no bin of the editing system"));
}

}  // namespace
}  // namespace mt
