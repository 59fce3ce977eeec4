/*
 * Checks how GetProjectFromFile finds a media file's project text. Eligibility comes from the
 * filename ending or from a Mac file type, stored either in a sidecar or in extended attributes;
 * an eligible file is then read through its trailer, and a .sd2 or Sd2f file also through an OMF1
 * resource in its fork. Place writes the bytes and metadata into a folder and returns a MediaFile
 * that reaches them through the given file system. Trailed and TrailedWith build trailed bytes
 * with the fixtures, and TrailedWith patches fields at positions the builder reports. Parameter
 * tables cover eligibility, the tail length, the marker and the offset. Other tests use a
 * fault-injecting file system to check which files are opened and how much is read.
 */
#include "catalogue/media_file_identification.h"

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

#include "catalogue/media_file.h"
#include "fixtures/fault_injecting_file_system.h"
#include "fixtures/mac_metadata_builders.h"
#include "fixtures/media_files.h"
#include "fixtures/realdata.h"
#include "fixtures/temp_folder.h"
#include "platform/binary_stream.h"

namespace mt {
namespace {

using fixtures::BuildMediaFileBytes;
using fixtures::LE16;
using fixtures::Payload;
using fixtures::TrailerOptions;

// Where Place stores the Mac type and fork: nowhere, in a sidecar beside the file, or in extended
// attributes of the file itself.
enum class Via { None, Sidecar, Attribute };

// Writes the file and its metadata into folder; the MediaFile that names it.
MediaFilePtr Place(FileSystem& fs, const std::string& folder, const Bytes& name,
                   const Bytes& content, const Bytes& type = {}, Via via = Via::None,
                   const std::optional<Bytes>& fork = std::nullopt) {
    const std::string path = folder + "/" + name;
    fixtures::WriteFileBytes(path, content);
    // The sidecar always carries the creator "mtwk" and whatever type is given, even an empty one;
    // the attribute path writes Finder info only for a non-empty type and the fork only when one
    // is passed.
    switch (via) {
        case Via::None: break;
        case Via::Sidecar: fixtures::WriteSidecar(path, type, "mtwk", fork); break;
        case Via::Attribute:
            if (!type.empty()) fixtures::SetFinderInfoAttribute(path, type);
            if (fork) fixtures::SetResourceForkAttribute(path, *fork);
            break;
    }
    // The item is made through fs, so a fault-injecting fs sees, and can fail, every open that
    // GetProjectFromFile makes.
    auto file = std::make_shared<MediaFile>();
    file->filename = name;
    file->file = FolderItem::Volume(folder, fs).Child(name);
    return file;
}

// Builds a well-formed file: payload bytes, then a project field holding project, then a trailer.
// Any trailer field can be falsified through options.
Bytes Trailed(const Bytes& project, const TrailerOptions& options = {}, size_t payload = 100) {
    return BuildMediaFileBytes(project, payload, options).bytes;
}

// Patches one little-endian field of a trailed file; position from the layout.
Bytes TrailedWith(const std::function<void(fixtures::MediaFileBytes&)>& change,
                  const TrailerOptions& options = {}) {
    // The project and payload are fixed, so a patch can use positions the builder records, such as
    // tailStart and offsetFieldPosition, and land in the intended field.
    auto built = BuildMediaFileBytes("Spot30", 100, options);
    change(built);
    return built.bytes;
}

TrailerOptions Options(const std::function<void(TrailerOptions&)>& set) {
    TrailerOptions options;
    set(options);
    return options;
}

// One table row. content is a function, so the bytes are built only when the test runs; type and
// via say whether and where the Mac type is kept; expected is the project text, empty when nothing
// should be found.
struct ProjectCase {
    const char* name;
    Bytes fileName;
    std::function<Bytes()> content;
    Bytes type;
    Via via;
    Bytes expected;
};

// Lets gtest print the case's name in failure output instead of its raw bytes.
void PrintTo(const ProjectCase& c, std::ostream* os) { *os << c.name; }

class GetProjectFromFile : public ::testing::TestWithParam<ProjectCase> {
protected:
    fixtures::TempFolder temp;
};

TEST_P(GetProjectFromFile, ReadsTheTrailer) {
    const ProjectCase& c = GetParam();
    // Attribute cases need user extended attributes on the temp folder's file system; without them
    // the case is skipped rather than failed.
    if (c.via == Via::Attribute && !fixtures::SupportsUserAttributes(temp.path())) {
        GTEST_SKIP() << "no user extended attributes here";
    }
    auto file = Place(RealFileSystem(), temp.path(), c.fileName, c.content(), c.type, c.via);
    EXPECT_EQ(file->GetProjectFromFile(), c.expected);
}

// Exactly 32 bytes with no NUL, the full size of a project field as the worked example below
// places it, so the whole field is returned.
const Bytes k32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

// The rows show the rules. An .omf, .aif or .wav ending in any case is eligible, as is a type ATmf
// (also lower case) or AIFF with any ending. MooV, no type with no ending, or "omf" without a dot
// give empty text. The field is returned as stored, up to its first NUL. A tail length of zero, a
// negative one, one past the file, or one whose tail misses the marker gives nothing, as does any
// offset that leaves no byte to read.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetProjectFromFile,
    ::testing::Values(
        // Eligibility
        ProjectCase{"Omf", "clip.omf", [] { return Trailed("Spot30"); }, "", Via::None, "Spot30"},
        ProjectCase{"UpperCaseOmf", "CLIP.OMF", [] { return Trailed("Spot30"); }, "", Via::None,
                    "Spot30"},
        ProjectCase{"Aif", "take.aif", [] { return Trailed("Spot30"); }, "", Via::None, "Spot30"},
        ProjectCase{"MixedCaseWav", "take.Wav", [] { return Trailed("Spot30"); }, "", Via::None,
                    "Spot30"},
        ProjectCase{"LowerCaseAtmfInSidecar", "clip", [] { return Trailed("Spot30"); }, "atmf",
                    Via::Sidecar, "Spot30"},
        ProjectCase{"LowerCaseAtmfInAttribute", "clip", [] { return Trailed("Spot30"); }, "atmf",
                    Via::Attribute, "Spot30"},
        ProjectCase{"ATmfWithOtherEnding", "clip.dat", [] { return Trailed("Spot30"); }, "ATmf",
                    Via::Sidecar, "Spot30"},
        ProjectCase{"AIFFWithoutEnding", "clip", [] { return Trailed("Spot30"); }, "AIFF",
                    Via::Attribute, "Spot30"},
        ProjectCase{"OtherTypeOtherEnding", "clip.dat", [] { return Trailed("Spot30"); }, "MooV",
                    Via::Sidecar, ""},
        ProjectCase{"NoTypeNoEnding", "clip", [] { return Trailed("Spot30"); }, "", Via::None, ""},
        ProjectCase{"EndingWithoutDot", "clipomf", [] { return Trailed("Spot30"); }, "", Via::None,
                    ""},
        // The project field
        ProjectCase{"FieldWithoutNul", "clip.omf", [] { return Trailed(k32); }, "", Via::None, k32},
        ProjectCase{"FieldStartsWithNul", "clip.omf", [] { return Trailed(Bytes("\0Spot30", 7)); },
                    "", Via::None, ""},
        ProjectCase{"BytesAsStored", "clip.omf", [] { return Trailed("Caf\x8e \xff"); }, "",
                    Via::None, "Caf\x8e \xff"},
        ProjectCase{"LowerCaseMarker", "clip.omf",
                    [] { return Trailed("Spot30", Options([](auto& o) { o.marker = "_pj"; })); },
                    "", Via::None, "Spot30"},
        // The tail length at L - 4
        ProjectCase{"TailLengthZero", "clip.omf",
                    [] { return Trailed("Spot30", Options([](auto& o) { o.tailLength = 0; })); },
                    "", Via::None, ""},
        ProjectCase{"TailLengthNegative", "clip.omf",
                    [] { return Trailed("Spot30", Options([](auto& o) { o.tailLength = -44; })); },
                    "", Via::None, ""},
        ProjectCase{
            "TailLengthBeyondFile", "clip.omf",
            [] { return Trailed("Spot30", Options([](auto& o) { o.tailLength = 0x7FFF; })); }, "",
            Via::None, ""},
        ProjectCase{"TailIsWholeFile", "clip.omf",
                    [] {
                        return TrailedWith([](auto& b) {
                            // Sets the tail length at L - 4 to the file's full length, so the tail
                            // starts at byte 0; the marker still lies inside it and the name is
                            // found.
                            fixtures::PatchLE16(b.bytes, b.bytes.size() - 4,
                                                static_cast<uint16_t>(b.bytes.size()));
                        });
                    },
                    "", Via::None, "Spot30"},
        ProjectCase{"MarkerOutsideTail", "clip.omf",
                    [] { return Trailed("Spot30", Options([](auto& o) { o.tailLength = 10; })); },
                    "", Via::None, ""},
        ProjectCase{"EmptyFile", "clip.omf", [] { return Bytes(); }, "", Via::None, ""},
        ProjectCase{"ThreeBytes", "clip.omf", [] { return Bytes("\x03\x00\x00", 3); }, "",
                    Via::None, ""},
        ProjectCase{"FourBytesNoMarker", "clip.omf", [] { return Bytes("\x04\x00\x00\x00", 4); },
                    "", Via::None, ""},
        // The marker
        ProjectCase{"MarkerAbsentWherePlainReadingFindsAName", "clip.omf",
                    [] {
                        // With no marker a plain reading takes the offset at (L - a) + 23;
                        // that offset points at a real project field here.
                        return TrailedWith(
                            [](auto& b) {
                                // Puts the real field's offset where the offset field would be
                                // read without a marker. Because the marker is "XPJ", the result
                                // must still be empty, so a correct offset alone is not enough.
                                fixtures::PatchLE32(b.bytes, b.tailStart + 23,
                                                    static_cast<uint32_t>(b.projectOffset));
                            },
                            Options([](auto& o) { o.marker = "XPJ"; }));
                    },
                    "", Via::None, ""},
        ProjectCase{"MarkerInLastBytes", "clip.omf",
                    [] { return Payload(100) + "_PJ" + LE16(7) + Bytes(2, '\0'); }, "", Via::None,
                    ""},
        // The offset field and the value
        ProjectCase{"OffsetNegative", "clip.omf",
                    [] { return Trailed("Spot30", Options([](auto& o) { o.offset = -1; })); }, "",
                    Via::None, ""},
        ProjectCase{"OffsetAtEnd", "clip.omf",
                    [] {
                        return TrailedWith([](auto& b) {
                            // An offset equal to the file length points one byte past the end, so
                            // there is no value byte left to read.
                            fixtures::PatchLE32(b.bytes, b.offsetFieldPosition,
                                                static_cast<uint32_t>(b.bytes.size()));
                        });
                    },
                    "", Via::None, ""},
        ProjectCase{
            "OffsetFarBeyondEnd", "clip.omf",
            [] { return Trailed("Spot30", Options([](auto& o) { o.offset = 0x7FFFFFF0; })); }, "",
            Via::None, ""},
        ProjectCase{"OffsetAtLastByte", "clip.omf",
                    [] {
                        return TrailedWith(
                            [](auto& b) {
                                // An offset of L - 1 leaves a single byte, "Z" from lastTwo. A
                                // value cut off by the end of the file is returned up to that end.
                                fixtures::PatchLE32(b.bytes, b.offsetFieldPosition,
                                                    static_cast<uint32_t>(b.bytes.size() - 1));
                            },
                            Options([](auto& o) { o.lastTwo = "YZ"; }));
                    },
                    "", Via::None, "Z"},
        ProjectCase{"ValueRunsPastEnd", "clip.omf",
                    [] {
                        // A tail of 0x0141 bytes puts "A\x01" at L - 4, "YZ" follow.
                        return TrailedWith(
                            [](auto& b) {
                                // The offset L - 4 makes the read start on the tail length field
                                // itself and stop at the end of the file. The result is four raw
                                // bytes, and the \x01 in them does not end the text.
                                fixtures::PatchLE32(b.bytes, b.offsetFieldPosition,
                                                    static_cast<uint32_t>(b.bytes.size() - 4));
                            },
                            Options([](auto& o) {
                                // The builder's own tail is 36 bytes, so this padding makes the
                                // tail exactly 0x0141 bytes long.
                                o.tailPadding = 0x0141 - 36;
                                o.lastTwo = "YZ";
                            }));
                    },
                    "", Via::None, Bytes("A\x01YZ", 4)}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(GetProjectFromFileTrailer, OffsetFieldLiesTwentyFourBytesAfterTheMarker) {
    // The worked example: L = 1000, a = 100, the marker at 910, the offset at 934.
    Bytes bytes(1000, 'x');
    // A tail length of 100 at L - 4 = 996 starts the tail at 900, so the marker at 910 falls
    // inside it.
    fixtures::PatchLE16(bytes, 996, 100);
    bytes.replace(910, 3, "_PJ");
    // The offset field points at 200, where the 32-byte project field is written next.
    fixtures::PatchLE32(bytes, 934, 200);
    bytes.replace(200, 32, fixtures::ProjectField("Worked"));
    // ReadProjectFromTrailer works on an open file and needs no filename, so only the trailer is
    // tested here.
    MemoryFile data(bytes);
    EXPECT_EQ(ReadProjectFromTrailer(data), "Worked");
}

// An eligible name with no file reference gives empty text rather than an error.
TEST(GetProjectFromFileTrailer, NoFileReferenceGivesEmptyText) {
    MediaFile file;
    file.filename = "clip.omf";
    EXPECT_EQ(file.GetProjectFromFile(), "");
}

// Files rejected by ending, or by a foreign type found in the sidecar, must be turned away before
// any open; the fault-injecting fs counts the opens to prove it.
TEST(GetProjectFromFileTrailer, OtherFileIsNeverOpened) {
    fixtures::TempFolder temp;
    fixtures::FaultInjectingFileSystem fs(RealFileSystem());
    auto plain = Place(fs, temp.path(), "clip.mov", Trailed("Spot30"), "", Via::None);
    auto typed = Place(fs, temp.path(), "other.mov", Trailed("Spot30"), "MooV", Via::Sidecar);
    EXPECT_EQ(plain->GetProjectFromFile(), "");
    EXPECT_EQ(typed->GetProjectFromFile(), "");
    EXPECT_EQ(fs.CountCalls("OpenRead", temp.Path("clip.mov")), 0);
    EXPECT_EQ(fs.CountCalls("OpenRead", temp.Path("other.mov")), 0);
}

TEST(GetProjectFromFileTrailer, ReadsOnlyTheTailAndTheField) {
    fixtures::TempFolder temp;
    fixtures::FaultInjectingFileSystem fs(RealFileSystem());
    auto file = Place(fs, temp.path(), "big.omf",
                      BuildMediaFileBytes("Spot30", 4 * 1024 * 1024).bytes, "", Via::None);
    EXPECT_EQ(file->GetProjectFromFile(), "Spot30");
    // The bound is a few dozen bytes against a 4 MiB file, so the reader must seek to the tail and
    // the field instead of reading the payload.
    EXPECT_LE(fs.bytesRead(), 2u + 44u + 4u + 32u);
}

TEST(GetProjectFromFileTrailer, UnreadableFileGivesEmptyText) {
    // Runs as root too, where taking away the read permission blocks nothing.
    fixtures::TempFolder temp;
    fixtures::FaultInjectingFileSystem fs(RealFileSystem());
    auto file = Place(fs, temp.path(), "clip.omf", Trailed("Spot30"), "", Via::None);
    // The fs fails the open itself, and the failure must turn into empty text.
    fs.FailOpenRead(temp.Path("clip.omf"), EACCES);
    EXPECT_EQ(file->GetProjectFromFile(), "");
}

// Sound Designer II files keep the project in resource "OMF1" 1000, bytes 12 to 43.
Bytes Omf1Fork(const Bytes& resource, int16_t id = 1000) {
    // An unrelated "STR " resource comes first, so the lookup must match both the OMF1 type and
    // the id, not just take the first resource.
    return fixtures::BuildResourceFork(
        {{"STR ", 128, "other", std::nullopt}, {"OMF1", id, resource, std::nullopt}});
}
// Twelve filler bytes, then the 32-byte project field.
Bytes Omf1(const Bytes& project) { return Bytes(12, '\x07') + fixtures::ProjectField(project); }

void PrintTo(Via via, std::ostream* os) {
    *os << (via == Via::Sidecar ? "sidecar" : via == Via::Attribute ? "attributes" : "none");
}

// Runs each check twice, once with the metadata in a sidecar and once in attributes. SetUp skips
// the attribute run where the file system has no attributes.
class SoundDesignerFile : public ::testing::TestWithParam<Via> {
protected:
    void SetUp() override {
        if (GetParam() == Via::Attribute && !fixtures::SupportsUserAttributes(temp.path())) {
            GTEST_SKIP() << "no user extended attributes here";
        }
    }
    fixtures::TempFolder temp;
};

TEST_P(SoundDesignerFile, ProjectFromOmf1Resource) {
    struct Row {
        const char* what;
        Bytes name;
        Bytes data;
        Bytes type;
        std::optional<Bytes> fork;
        Bytes expected;
    };
    // A plain payload with no trailer, so any project found must come from the fork.
    const Bytes noTrailer = Payload(3000);
    // The rows show the rules. The fork is read for a .sd2 ending in any case, or for type Sd2f.
    // Only id 1000 counts. A resource cut inside the name gives the part present; one that ends
    // before the name gives nothing. A missing or malformed fork gives nothing. A trailer wins
    // over the fork, and an ATmf file never reaches its fork.
    const std::vector<Row> rows = {
        {"by name", "voice.sd2", noTrailer, "", Omf1Fork(Omf1("Spot30")), "Spot30"},
        {"by name, upper case", "VOICE.SD2", noTrailer, "", Omf1Fork(Omf1("Spot30")), "Spot30"},
        {"by type", "voice", noTrailer, "Sd2f", Omf1Fork(Omf1("Spot30")), "Spot30"},
        {"name of 32 bytes", "voice.sd2", noTrailer, "", Omf1Fork(Omf1(k32)), k32},
        {"resource cut inside the name", "voice.sd2", noTrailer, "",
         Omf1Fork(Bytes(12, '\x07') + "Spo"), "Spo"},
        {"resource ends before the name", "voice.sd2", noTrailer, "", Omf1Fork(Bytes(12, 'x')), ""},
        {"resource of 5 bytes", "voice.sd2", noTrailer, "", Omf1Fork("abcde"), ""},
        {"other id", "voice.sd2", noTrailer, "", Omf1Fork(Omf1("Spot30"), 1001), ""},
        {"no fork", "voice.sd2", noTrailer, "", std::nullopt, ""},
        {"fork that is none", "voice.sd2", noTrailer, "", Bytes(400, '\xEE'), ""},
        {"trailer comes first", "voice.sd2", Trailed("FromTrailer"), "", Omf1Fork(Omf1("Spot30")),
         "FromTrailer"},
        {"other type is not read through the fork", "clip", noTrailer, "ATmf",
         Omf1Fork(Omf1("Spot30")), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets a fresh folder, because rows reuse the name voice.sd2 and an earlier row's
        // sidecar or attributes would otherwise remain.
        fixtures::TempFolder folder;
        // The sidecar carries the type too; with attributes, an empty type writes none.
        auto file = Place(RealFileSystem(), folder.path(), row.name, row.data, row.type, GetParam(),
                          row.fork);
        EXPECT_EQ(file->GetProjectFromFile(), row.expected);
    }
}

TEST_P(SoundDesignerFile, UnopenableDataForkStillGivesTheResource) {
    fixtures::FaultInjectingFileSystem fs(RealFileSystem());
    auto sd2 =
        Place(fs, temp.path(), "voice.sd2", Payload(300), "", GetParam(), Omf1Fork(Omf1("Spot30")));
    // A ".wav" of type "Sd2f" whose data fork cannot be opened is read through the fork too.
    auto wav = Place(fs, temp.path(), "voice.wav", Trailed("Other"), "Sd2f", GetParam(),
                     Omf1Fork(Omf1("Spot31")));
    // Both opens fail, with different errors, so the wav's trailer project "Other" is never seen
    // and only the fork can supply "Spot31".
    fs.FailOpenRead(temp.Path("voice.sd2"), EACCES);
    fs.FailOpenRead(temp.Path("voice.wav"), EBUSY);
    EXPECT_EQ(sd2->GetProjectFromFile(), "Spot30");
    EXPECT_EQ(wav->GetProjectFromFile(), "Spot31");
}

// Only these two ways can hold a fork, so Via::None is not a parameter.
INSTANTIATE_TEST_SUITE_P(Metadata, SoundDesignerFile,
                         ::testing::Values(Via::Sidecar, Via::Attribute), [](const auto& test) {
                             return std::string(test.param == Via::Sidecar ? "Sidecar"
                                                                           : "Attribute");
                         });

// Files written by other programs hold no project field.
TEST(GetProjectFromFileSamples, GiveEmptyText) {
    MT_REQUIRE_REALDATA();
    for (const char* relative : {"omf/Complx2x.omf", "omf/test.omf", "omf/example.omf",
                                 "wav/Laser.wav", "wav/RIFF.wav", "aif/AIFF.aif"}) {
        const std::string path = fixtures::RealDataPath(relative);
        // Splits the path at its last '/': the folder comes before it and the item name after.
        const std::string folder = path.substr(0, path.rfind('/'));
        MediaFile file;
        file.filename = LastComponent(path);
        file.file = FolderItem::Volume(folder, RealFileSystem()).Child(file.filename);
        // A missing sample stops the loop here, so it is not counted as a file with no project.
        ASSERT_TRUE(file.file->Exists()) << path;
        EXPECT_EQ(file.GetProjectFromFile(), "") << relative;
    }
}

}  // namespace
}  // namespace mt
