// The file rows: the On column and italics from the size and the online flag, and the order
// of the rows when sorted by a column (dates and sizes as values, the rest as text).

#include "session/file_row.h"

#include <gtest/gtest.h>

#include "fixtures/media_files.h"
#include "fixtures/temp_folder.h"

namespace mt {
namespace {

using namespace fixtures;

// Builds a row with only the name cell, the date and the size set; every other cell keeps its
// default, which is all the compare and sort tests below read.
FileRow Row(std::string name, std::optional<TimePoint> date, double size) {
    FileRow row;
    row.cells[FileRow::kName] = std::move(name);
    row.date = date;
    row.size = size;
    return row;
}

// Four cases: a full online file shows "X" upright; the same file offline shows an empty On cell;
// a zero-byte file and a missing file both show "-" in italics.
TEST(FileRowTest, TheOnColumnAndItalicsFollowSizeAndOnline) {
    TempFolder temp;
    const std::string volume = MakeVolume(temp.path(), "Media");
    const std::string media = MakeMediaFolder(volume);
    WriteMediaFile(media + "/full.omf", "P", 500);
    // A zero-byte file still exists, so unlike the missing one it keeps a date.
    WriteFileBytes(media + "/empty.omf", "");
    struct Case {
        const char* name;
        bool online;
        const char* on;
        bool italic;
    } cases[] = {{"full.omf", true, "X", false},
                 {"full.omf", false, "", false},
                 {"empty.omf", true, "-", true},
                 {"gone.omf", true, "-", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.online ? " online" : " offline"));
        MediaFile file;
        file.file =
            ItemOnVolume(volume, std::string("OMFI MediaFiles/") + c.name, RealFileSystem());
        file.project = "P";
        file.informationsource = "F";
        file.online = c.online;

        const FileRow row = FileRowOf(file);

        EXPECT_EQ(row.cells[FileRow::kOn], c.on);
        EXPECT_EQ(row.italic, c.italic);
        // The volume cell comes from the volume folder's name, and the Idx cell from
        // informationsource.
        EXPECT_EQ(row.cells[FileRow::kVolume], "Media");
        EXPECT_EQ(row.cells[FileRow::kIdx], "F");
        EXPECT_EQ(row.date.has_value(), std::string(c.name) != "gone.omf");
    }
}

// A large catalogue's rows are made on several threads, a run at a time: the same rows, in
// the same order, as made one by one, across folders and runs.
TEST(FileRowTest, ALargeCatalogueGivesTheRowsOfItsFilesInOrder) {
    // Three folders of 4000 files each give the 12000 rows checked below, in folder order and then
    // file order.
    FileSystem& fs = RealFileSystem();
    std::vector<TarnwickerPtr> folders;
    for (int f = 0; f < 3; ++f) {
        auto folder = std::make_shared<Tarnwicker>(std::nullopt, true);
        const std::string media = "/Volumes/Disk" + std::to_string(f) + "/OMFI MediaFiles";
        for (int i = 0; i < 4000; ++i) {
            auto file = std::make_shared<MediaFile>();
            // Every seventh file (i % 7 == 0) gets a non-ASCII name ending in .wav, so decoding
            // runs inside the threaded runs too.
            file->filename = "clip" + std::to_string(i) + (i % 7 ? ".omf" : "\xe9.wav");
            file->project = "P" + std::to_string(i % 13);
            file->file =
                FolderItem(media + "/" + file->filename, "/Volumes/Disk" + std::to_string(f), fs);
            FileFacts facts;
            // Every eleventh file does not exist, sizes grow by 977 bytes, and online and
            // informationsource alternate, so neighbouring rows differ in On, italics, date and
            // size.
            facts.exists = i % 11 != 0;
            facts.dataLength = static_cast<uint64_t>(i) * 977;
            facts.created = TimePoint(std::chrono::seconds(1700000000 + i * 37));
            file->facts = facts;
            file->online = i % 2;
            file->informationsource = i % 3 ? "D" : "F";
            folder->MediaFiles.push_back(file);
        }
        folders.push_back(folder);
    }
    // Made afresh, or in the room of rows no longer wanted: more or fewer than these, or so
    // many more that the room is let go.
    auto oldRows = [](size_t count) {
        // Each old row has every cell filled with 40 characters, plus a date, size 1 and italics,
        // so any field left unwritten in a reused row would differ from a fresh row.
        FileRow old;
        old.cells.fill(std::string(40, 'x'));
        old.date = TimePoint(std::chrono::seconds(5));
        old.size = 1;
        old.italic = true;
        return std::vector<FileRow>(count, old);
    };
    // 0 gives no old rows, 15000 more than the 12000 needed, 100 fewer, and 40000 far more.
    for (size_t roomFor : {size_t(0), size_t(15000), size_t(100), size_t(40000)}) {
        SCOPED_TRACE("made in the room of " + std::to_string(roomFor) + " rows");
        const std::vector<FileRow> rows = FileRowsOf(folders, {}, oldRows(roomFor));
        ASSERT_EQ(rows.size(), 12000u);
        size_t k = 0;
        for (const auto& folder : folders) {
            for (const auto& media : folder->MediaFiles) {
                // The reference is each file's row made one by one with FileRowOf.
                const FileRow one = FileRowOf(*media);
                EXPECT_EQ(rows[k].cells, one.cells) << "row " << k;
                EXPECT_EQ(rows[k].date, one.date);
                EXPECT_EQ(rows[k].size, one.size);
                EXPECT_EQ(rows[k].italic, one.italic);
                ++k;
            }
        }
    }
}

// FileRowOf gives the project and name cells decoded for display, while FileRowOfBytes keeps the
// stored bytes unchanged for output; both read the same MediaFile.
TEST(FileRowTest, NamesAreDecodedForDisplayAndKeptAsBytesForOutput) {
    TempFolder temp;
    const std::string volume = MakeVolume(temp.path(), "Media");
    MediaFile file;
    file.file = ItemOnVolume(volume, "OMFI MediaFiles/\x8e.omf", RealFileSystem());
    file.project = "\x83tude";

    EXPECT_EQ(FileRowOf(file).cells[FileRow::kProject], "\xc3\x89tude");
    EXPECT_EQ(FileRowOf(file).cells[FileRow::kName], "\xc3\xa9.omf");
    EXPECT_EQ(FileRowOfBytes(file).cells[FileRow::kProject], "\x83tude");
    EXPECT_EQ(FileRowOfBytes(file).cells[FileRow::kName], "\x8e.omf");
}

// CompareRows returns -1, 0 or 1, and each case is also checked with the rows swapped, so the
// comparison must be antisymmetric; a row without a date sorts before any dated row.
TEST(FileRowTest, CompareRowsByColumn) {
    const TimePoint early = std::chrono::system_clock::from_time_t(1000);
    const TimePoint late = std::chrono::system_clock::from_time_t(2000);
    struct Case {
        const char* name;
        FileRow a, b;
        int column, expected;
    } cases[] = {
        {"BothWithoutDate", Row("a", {}, 0), Row("b", {}, 0), FileRow::kDate, 0},
        {"SecondWithoutDate", Row("a", early, 0), Row("b", {}, 0), FileRow::kDate, 1},
        {"FirstWithoutDate", Row("a", {}, 0), Row("b", early, 0), FileRow::kDate, -1},
        {"SameDate", Row("a", late, 0), Row("b", late, 0), FileRow::kDate, 0},
        {"LaterDate", Row("a", late, 0), Row("b", early, 0), FileRow::kDate, 1},
        {"EarlierDate", Row("a", early, 0), Row("b", late, 0), FileRow::kDate, -1},
        // 900 bytes, 2 KB and 1 MB by value, not by their texts.
        {"BytesBeforeKilobytes", Row("a", {}, 900), Row("b", {}, 2048), FileRow::kSize, -1},
        {"MegabytesAfterKilobytes", Row("a", {}, 1048576), Row("b", {}, 2048), FileRow::kSize, 1},
        {"SameSize", Row("a", {}, 5), Row("b", {}, 5), FileRow::kSize, 0},
        {"NameAsText", Row("Take 2", {}, 0), Row("take 10", {}, 0), FileRow::kName, 1},
        {"NameIgnoringCase", Row("ABC", {}, 0), Row("abc", {}, 0), FileRow::kName, 0},
        {"NoSuchColumn", Row("a", {}, 1), Row("b", {}, 2), 9, 0},
    };
    // In NameAsText, "Take 2" against "take 10" compares '2' with '1' after case is ignored,
    // giving 1, so numbers in names are not compared by value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompareRows(c.a, c.b, c.column), c.expected);
        EXPECT_EQ(CompareRows(c.b, c.a, c.column), -c.expected);
    }
}

// Rows "first" and "second" both have size 5; they stay in that order both ascending and
// descending, so the descending sort is not the reversal of the ascending one.
TEST(FileRowTest, SortingKeepsEqualRowsInTheirOrder) {
    std::vector<FileRow> rows = {Row("first", {}, 5), Row("big", {}, 9), Row("second", {}, 5),
                                 Row("small", {}, 1)};
    auto names = [&rows] {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(row.cells[FileRow::kName]);
        return out;
    };

    SortRows(rows, FileRow::kSize, true);
    EXPECT_EQ(names(), (std::vector<std::string>{"small", "first", "second", "big"}));
    SortRows(rows, FileRow::kSize, false);
    EXPECT_EQ(names(), (std::vector<std::string>{"big", "first", "second", "small"}));
}

}  // namespace
}  // namespace mt
