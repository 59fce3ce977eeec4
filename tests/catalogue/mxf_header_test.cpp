/*
 * Checks ReadMxfHeader, which reads an MXF header partition and its metadata sets to give the
 * project, clip name, tape name and file package UMID, together with LooksLikeMxf, HasMxfExtension
 * and Utf16ToUtf8. Most cases build a file from MxfOptions with one change, such as set order,
 * omitted or redirected sets, lying lengths or a cut, and compare the result with an Expected.
 * CountingFile wraps the file and records every read, so later tests can check how many reads are
 * made and how far they reach. One test reads every prefix length of a small file.
 */
#include "catalogue/mxf_header.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/media_files.h"
#include "fixtures/mxf_builders.h"
#include "fixtures/realdata.h"
#include "fixtures/temp_folder.h"
#include "platform/binary_stream.h"

namespace mt {
namespace {

using fixtures::HexBytes;
using fixtures::MxfLie;
using fixtures::MxfOptions;
using fixtures::MxfSet;

// Forwards to another file and notes every read made of it.
class CountingFile : public ReadableFile {
public:
    // Holds only a reference, so the wrapped file must outlive this object.
    explicit CountingFile(ReadableFile& file) : file_(file) {}
    uint64_t Length() const override { return file_.Length(); }
    size_t ReadAt(uint64_t position, char* buffer, size_t count) override {
        // A read starting at or past the end fails the test at once, though it is still forwarded.
        EXPECT_LT(position, file_.Length()) << "a read that starts past the end";
        reads.push_back({position, count});
        return file_.ReadAt(position, buffer, count);
    }
    // Sums every count, overlaps included, so it equals Furthest only when the reads cover bytes 0
    // to Furthest exactly once.
    uint64_t BytesAsked() const {
        uint64_t total = 0;
        for (const Read& read : reads) total += read.count;
        return total;
    }
    uint64_t Furthest() const {
        uint64_t end = 0;
        for (const Read& read : reads) end = std::max(end, read.position + read.count);
        return end;
    }

    struct Read {
        uint64_t position;
        size_t count;
    };
    // Position and size of each read, in call order.
    std::vector<Read> reads;

private:
    ReadableFile& file_;
};

std::optional<MxfHeader> ReadBytes(const Bytes& bytes) {
    MemoryFile file(bytes);
    return ReadMxfHeader(file);
}

// Which of the builder's UMIDs fileId should hold: none, the file package's, or the tape
// package's.
enum class Id { None, File, Tape };

struct Expected {
    Bytes project;
    Bytes clipName;
    Bytes tapeName;
    Id fileId;
};

// What a file built from default options gives when every set is intact.
const Expected kEverything{"Spot30", "Harbor Dawn 01", "A001", Id::File};

void ExpectHeader(const std::optional<MxfHeader>& header, const Expected& expected,
                  const fixtures::MxfFileBytes& built) {
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->project, expected.project);
    EXPECT_EQ(header->clipName, expected.clipName);
    EXPECT_EQ(header->tapeName, expected.tapeName);
    const Bytes id = expected.fileId == Id::File   ? built.fileUmid
                     : expected.fileId == Id::Tape ? built.tapeUmid
                                                   : Bytes();
    EXPECT_EQ(header->fileId, id);
}

// Where a set starts in the file the options make, for cuts inside it.
uint64_t SetStart(const MxfOptions& options, MxfSet set) {
    // Builds the file a second time only to learn where set begins, so options must match the real
    // build for the position to apply.
    return fixtures::BuildMxfFile(options).sets.at(set).first;
}

struct MxfCase {
    const char* name;
    std::function<void(MxfOptions&)> set;
    Expected expected;
};

void PrintTo(const MxfCase& c, std::ostream* os) { *os << c.name; }

class ReadMxfHeaderCases : public ::testing::TestWithParam<MxfCase> {};

// Each case starts from default options and applies its one change before building.
TEST_P(ReadMxfHeaderCases, GivesWhatTheIntactSetsHold) {
    const MxfCase& c = GetParam();
    MxfOptions options;
    c.set(options);
    const fixtures::MxfFileBytes built = fixtures::BuildMxfFile(options);
    ExpectHeader(ReadBytes(built.bytes), c.expected, built);
}

const auto kAsBuilt = [](MxfOptions&) {};
// Appears as the tape name when the descriptors are swapped and the file package is taken for the
// tape.
const Bytes kFileName = "Harbor Dawn 01.V1";  // the builder's name of the file package

// The expected values show that a bad item loses only the set holding it, while a length that runs
// past the end loses that set and every set after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadMxfHeaderCases,
    ::testing::Values(
        // The project: the preface's item, else the "_PJ" mob attribute.
        MxfCase{"ProjectInPreface", kAsBuilt, kEverything},
        MxfCase{"NoProject",
                [](auto& o) { o.prefaceProject.reset(); },
                {"", "Harbor Dawn 01", "A001", Id::File}},
        MxfCase{"ProjectInMobAttributesBigEndian",
                [](auto& o) {
                    o.prefaceProject.reset();
                    o.attributeProject = "Spot31";
                },
                {"Spot31", "Harbor Dawn 01", "A001", Id::File}},
        MxfCase{"ProjectInMobAttributesLittleEndian",
                [](auto& o) {
                    o.prefaceProject.reset();
                    o.attributeProject = "Spot31";
                    o.attributeByteOrder = 'L';
                },
                {"Spot31", "Harbor Dawn 01", "A001", Id::File}},
        MxfCase{"PrefaceBeforeMobAttributes", [](auto& o) { o.attributeProject = "Spot31"; },
                kEverything},
        MxfCase{"EmptyPrefaceProjectFallsBackToMobAttributes",
                [](auto& o) {
                    // An empty preface project counts as absent, so the mob attribute supplies the
                    // project.
                    o.prefaceProject = "";
                    o.attributeProject = "Spot31";
                },
                {"Spot31", "Harbor Dawn 01", "A001", Id::File}},
        MxfCase{"MobAttributeOfUnknownByteOrder",
                [](auto& o) {
                    o.prefaceProject.reset();
                    o.attributeProject = "Spot31";
                    // A byte-order mark other than 'L' or the default drops the attribute project
                    // and keeps everything else.
                    o.attributeByteOrder = 'X';
                },
                {"", "Harbor Dawn 01", "A001", Id::File}},
        MxfCase{"ProjectMobAttributeNotThere",
                [](auto& o) {
                    o.prefaceProject.reset();
                    o.attributeProject = "Spot31";
                    // With the tagged value left out, the reference to it leads nowhere and no
                    // project is taken.
                    o.omit = {MxfSet::ProjectTaggedValue};
                },
                {"", "Harbor Dawn 01", "A001", Id::File}},
        MxfCase{"MobAttributeIsTheMaterialPackage",
                [](auto& o) {
                    o.prefaceProject.reset();
                    o.attributeProject = "Spot31";
                    // The reference leads to a set of the wrong kind, which must not be read as
                    // the tagged value.
                    o.redirect = {{MxfSet::ProjectTaggedValue, MxfSet::MaterialPackage}};
                },
                {"", "Harbor Dawn 01", "A001", Id::File}},
        // The primer names the dynamic tags last: a count that stops short loses them.
        MxfCase{"PrimerCountShort",
                [](auto& o) {
                    o.attributeProject = "Spot31";
                    // The expected empty project shows that both project sources need tags past
                    // the fourth primer entry; a count past the primer's end, by contrast, loses
                    // nothing.
                    o.primerCount = 4;
                },
                {"", "Harbor Dawn 01", "A001", Id::File}},
        MxfCase{"PrimerCountZero",
                [](auto& o) { o.primerCount = 0; },
                {"", "Harbor Dawn 01", "A001", Id::File}},
        MxfCase{"PrimerCountPastItsEnd", [](auto& o) { o.primerCount = 0xFFFFFFFF; }, kEverything},
        // Texts
        MxfCase{"TextsBeyondAscii",
                [](auto& o) {
                    // Non-ASCII text comes back byte for byte as it was given to the builder.
                    o.prefaceProject = "Caf\xc3\xa9 \xe2\x98\x95";
                    o.clipName = "\xf0\x9f\x8e\x9e Reel";
                    o.tapeName = "B\xc3\xa4nd";
                },
                {"Caf\xc3\xa9 \xe2\x98\x95", "\xf0\x9f\x8e\x9e Reel", "B\xc3\xa4nd", Id::File}},
        MxfCase{"TextEndsAtNul", [](auto& o) { o.clipName = Bytes("Harbor Dawn 01\0.V1", 18); },
                kEverything},
        MxfCase{"ZeroLengthNames",
                [](auto& o) {
                    // Present but empty names read as empty, the same as absent ones.
                    o.clipName = "";
                    o.tapeName = "";
                },
                {"Spot30", "", "", Id::File}},
        MxfCase{"NoNames",
                [](auto& o) {
                    o.clipName.reset();
                    o.tapeName.reset();
                },
                {"Spot30", "", "", Id::File}},
        // Which package is which: decided by the descriptor, never by the order.
        MxfCase{
            "SetsInReverseOrder",
            [](auto& o) {
                // Even with the preface last, everything is found, so references are followed
                // whatever order the sets come in.
                o.order = {
                    MxfSet::TapeDescriptor,  MxfSet::TapePackage,        MxfSet::EssenceDescriptor,
                    MxfSet::FilePackage,     MxfSet::ProjectTaggedValue, MxfSet::OtherTaggedValue,
                    MxfSet::MaterialPackage, MxfSet::ContentStorage,     MxfSet::Preface};
                o.attributeProject = "Spot31";
            },
            kEverything},
        MxfCase{"TapePackageBeforeFilePackage",
                [](auto& o) {
                    o.order = {MxfSet::Preface,        MxfSet::ContentStorage,
                               MxfSet::TapePackage,    MxfSet::TapeDescriptor,
                               MxfSet::FilePackage,    MxfSet::EssenceDescriptor,
                               MxfSet::MaterialPackage};
                },
                kEverything},
        MxfCase{"RgbaPicture", [](auto& o) { o.essenceDescriptor = 0x29; }, kEverything},
        MxfCase{"GenericSound", [](auto& o) { o.essenceDescriptor = 0x42; }, kEverything},
        MxfCase{"Wave", [](auto& o) { o.essenceDescriptor = 0x48; }, kEverything},
        MxfCase{"Aes3", [](auto& o) { o.essenceDescriptor = 0x47; }, kEverything},
        MxfCase{"Multiple", [](auto& o) { o.essenceDescriptor = 0x44; }, kEverything},
        MxfCase{"DescriptorOfAnotherKind", [](auto& o) { o.essenceDescriptor = 0x51; },
                kEverything},
        MxfCase{"ImportedSource", [](auto& o) { o.tapeDescriptor = 0x4a; }, kEverything},
        MxfCase{"RecordedSource", [](auto& o) { o.tapeDescriptor = 0x4b; }, kEverything},
        // A tape's name comes before a source file's, wherever either stands.
        MxfCase{"ImportedSourceAfterTape", [](auto& o) { o.importName = "A001.mov"; }, kEverything},
        MxfCase{"ImportedSourceBeforeTape",
                [](auto& o) {
                    o.importName = "A001.mov";
                    o.order = {MxfSet::Preface,       MxfSet::MaterialPackage,
                               MxfSet::ImportPackage, MxfSet::ImportDescriptor,
                               MxfSet::FilePackage,   MxfSet::EssenceDescriptor,
                               MxfSet::TapePackage,   MxfSet::TapeDescriptor};
                },
                kEverything},
        MxfCase{"ImportedSourceWithoutTape",
                [](auto& o) {
                    o.importName = "A001.mov";
                    // With no tape descriptor, the imported source package's name is the only
                    // source name left, so tapeName takes it.
                    o.omit = {MxfSet::TapeDescriptor};
                },
                {"Spot30", "Harbor Dawn 01", "A001.mov", Id::File}},
        MxfCase{"DescriptorsSwapped",
                [](auto& o) {
                    // The packages swap roles: fileId becomes the tape UMID and tapeName the file
                    // package's name.
                    o.redirect = {{MxfSet::EssenceDescriptor, MxfSet::TapeDescriptor},
                                  {MxfSet::TapeDescriptor, MxfSet::EssenceDescriptor}};
                },
                {"Spot30", "Harbor Dawn 01", kFileName, Id::Tape}},
        MxfCase{"EssenceDescriptorNotThere",
                [](auto& o) { o.omit = {MxfSet::EssenceDescriptor}; },
                {"Spot30", "Harbor Dawn 01", "A001", Id::None}},
        MxfCase{"TapeDescriptorNotThere",
                [](auto& o) { o.omit = {MxfSet::TapeDescriptor}; },
                {"Spot30", "Harbor Dawn 01", "", Id::File}},
        MxfCase{"FilePackageIsItsOwnDescriptor",
                [](auto& o) {
                    // A file package whose descriptor reference points at itself is not taken as
                    // the file, so fileId stays empty while the tape still counts.
                    o.redirect = {{MxfSet::EssenceDescriptor, MxfSet::FilePackage}};
                },
                {"Spot30", "Harbor Dawn 01", "A001", Id::None}},
        MxfCase{"TapeDescriptorIsTheFilePackage",
                [](auto& o) {
                    // The tape package's descriptor is the file package, so no tape is recognised
                    // and tapeName stays empty.
                    o.redirect = {{MxfSet::TapeDescriptor, MxfSet::FilePackage}};
                },
                {"Spot30", "Harbor Dawn 01", "", Id::File}},
        MxfCase{"NoMaterialPackage",
                [](auto& o) { o.omit = {MxfSet::MaterialPackage}; },
                {"Spot30", "", "A001", Id::File}},
        MxfCase{"NoPreface",
                [](auto& o) { o.omit = {MxfSet::Preface}; },
                {"", "Harbor Dawn 01", "A001", Id::File}},
        // How the header metadata is laid out
        MxfCase{"LabelsOfAnotherVersion", [](auto& o) { o.labelVersion = 0x0e; }, kEverything},
        MxfCase{"NoFillBeforePrimer", [](auto& o) { o.fillAfterPartition = false; }, kEverything},
        MxfCase{"HeaderByteCountIncludesTheFill", [](auto& o) { o.countFill = true; }, kEverything},
        MxfCase{"SetLargerThan64KB", [](auto& o) { o.largeSetBytes = 100000; }, kEverything},
        MxfCase{"ZeroLengthItemsInEverySet", [](auto& o) { o.zeroLengthItems = true; },
                kEverything},
        MxfCase{"HeaderByteCountZero", [](auto& o) { o.lie = MxfLie::HeaderByteCountZero; },
                kEverything},
        MxfCase{"HeaderByteCountHuge", [](auto& o) { o.lie = MxfLie::HeaderByteCountHuge; },
                kEverything},
        MxfCase{"HeaderByteCountEndsAfterMaterialPackage",
                [](auto& o) { o.lie = MxfLie::HeaderByteCountShort; },
                {"Spot30", "Harbor Dawn 01", "", Id::None}},
        // Lengths that lie, files cut short
        MxfCase{"SetLengthPastTheEnd",
                [](auto& o) { o.lie = MxfLie::SetPastEnd; },
                {"Spot30", "", "", Id::None}},
        MxfCase{"LastSetLengthPastTheEnd",
                [](auto& o) {
                    o.lie = MxfLie::SetPastEnd;
                    // With the last set lying, only the tape name is lost, because every earlier
                    // set was read whole.
                    o.lyingSet = MxfSet::TapeDescriptor;
                },
                {"Spot30", "Harbor Dawn 01", "", Id::File}},
        MxfCase{"SetLengthPastItsEnd",
                [](auto& o) { o.lie = MxfLie::SetPastItsEnd; },
                {"Spot30", "Harbor Dawn 01", "", Id::None}},
        MxfCase{"NineByteLength",
                [](auto& o) { o.lie = MxfLie::NineByteLength; },
                {"Spot30", "", "", Id::None}},
        MxfCase{"NameItemPastItsSet",
                [](auto& o) { o.lie = MxfLie::ItemPastSet; },
                {"Spot30", "", "A001", Id::File}},
        MxfCase{"ProjectItemPastItsSet",
                [](auto& o) {
                    o.lie = MxfLie::ItemPastSet;
                    o.lyingSet = MxfSet::Preface;
                    // The bad item costs the preface its project, but the mob attribute still
                    // supplies one.
                    o.attributeProject = "Spot31";
                },
                {"Spot31", "Harbor Dawn 01", "A001", Id::File}},
        MxfCase{"ProjectValuePastItsSet",
                [](auto& o) {
                    o.lie = MxfLie::ItemPastSet;
                    o.lyingSet = MxfSet::ProjectTaggedValue;
                    o.prefaceProject.reset();
                    // With no preface project and a bad tagged value, no project is left, yet the
                    // other sets keep their fields.
                    o.attributeProject = "Spot31";
                },
                {"", "Harbor Dawn 01", "A001", Id::File}},
        MxfCase{"PartitionPackPastTheEnd",
                [](auto& o) { o.lie = MxfLie::PartitionPastEnd; },
                {"", "", "", Id::None}},
        MxfCase{"CutInsidePrimer",
                [](auto& o) { o.cutAt = fixtures::BuildMxfFile(o).metadataStart + 30; },
                {"", "", "", Id::None}},
        MxfCase{"CutInsideMaterialPackage",
                [](auto& o) { o.cutAt = SetStart(o, MxfSet::MaterialPackage) + 40; },
                {"Spot30", "", "", Id::None}},
        MxfCase{"CutAtEndOfHeaderMetadata",
                [](auto& o) { o.cutAt = fixtures::BuildMxfFile(o).metadataEnd; }, kEverything},
        MxfCase{"CutInsideEssence",
                [](auto& o) { o.cutAt = fixtures::BuildMxfFile(o).essenceStart + 100; },
                kEverything}),
    [](const auto& test) { return std::string(test.param.name); });

// Whatever length a file is cut to, each text is read whole or not at all, and what is read
// at one length is read at every longer one.
TEST(ReadMxfHeaderCuts, EveryCutGivesWholeTextsOrNone) {
    MxfOptions options;
    options.prefaceProject.reset();
    options.attributeProject = "Spot31";
    // A small essence keeps the number of lengths to try low.
    options.essenceBytes = 64;
    const fixtures::MxfFileBytes built = fixtures::BuildMxfFile(options);
    MxfHeader before;
    for (size_t length = 0; length <= built.bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const auto header = ReadBytes(built.bytes.substr(0, length));
        // Sixteen bytes, one full key, is the shortest prefix that gives a header at all.
        ASSERT_EQ(header.has_value(), length >= 16);
        if (!header) continue;
        const std::vector<std::pair<Bytes, Bytes>> fields = {{header->project, "Spot31"},
                                                             {header->clipName, "Harbor Dawn 01"},
                                                             {header->tapeName, "A001"},
                                                             {header->fileId, built.fileUmid}};
        const std::vector<Bytes> earlier = {before.project, before.clipName, before.tapeName,
                                            before.fileId};
        for (size_t i = 0; i < fields.size(); ++i) {
            EXPECT_TRUE(fields[i].first.empty() || fields[i].first == fields[i].second);
            // A field seen at a shorter length must hold the same value at every longer one.
            if (!earlier[i].empty()) {
                EXPECT_EQ(fields[i].first, earlier[i]);
            }
        }
        // From the end of the header metadata on, cutting the essence changes nothing.
        if (length >= built.metadataEnd) {
            EXPECT_EQ(header->project, "Spot31");
            EXPECT_EQ(header->fileId, built.fileUmid);
        }
        before = *header;
    }
}

TEST(ReadMxfHeaderNotMxf, GivesNothing) {
    // Each input either does not start with this key or, like the run-in case, has it at a later
    // offset, and each must give nullopt.
    const Bytes headerKey = HexBytes("060e2b34020501010d01020101020400");
    const std::vector<std::pair<const char*, Bytes>> inputs = {
        {"empty", ""},
        {"wave", "RIFF\x24\x00\x00\x00WAVEfmt " + Bytes(40, '\0')},
        {"key cut short", headerKey.substr(0, 15)},
        {"body partition first", HexBytes("060e2b34020501010d01020101030400") + Bytes(200, '\0')},
        {"other SMPTE key first", HexBytes("060e2b34025301010d01010101012f00") + Bytes(200, '\0')},
        {"run-in before the partition", Bytes(8, 'r') + fixtures::BuildMxfFile().bytes},
    };
    for (const auto& [what, bytes] : inputs) {
        EXPECT_FALSE(ReadBytes(bytes).has_value()) << what;
    }
}

TEST(ReadMxfHeaderNotMxf, SamplesOfOtherKinds) {
    MT_REQUIRE_REALDATA();
    for (const char* relative : {"omf/Complx2x.omf", "omf/test.omf", "wav/Laser.wav",
                                 "aif/AIFF.aif", "pmr/msmFMID.pmr", "avb/linear01.avb"}) {
        FileError error;
        auto file = RealFileSystem().OpenRead(fixtures::RealDataPath(relative), &error);
        ASSERT_TRUE(file) << relative << ": " << error.message;
        CountingFile counted(*file);
        EXPECT_FALSE(ReadMxfHeader(counted).has_value()) << relative;
        // Each non-MXF sample is turned away after a single read.
        EXPECT_EQ(counted.reads.size(), 1u) << relative;
    }
}

TEST(LooksLikeMxf, HeaderPartitionKeyOnly) {
    // Bytes 7 and 14 are not compared and the first 14 bytes are enough; the body, footer and
    // primer keys differ at byte 13 and are refused.
    const Bytes key = HexBytes("060e2b34020501010d01020101020400");
    Bytes otherVersion = key;
    otherVersion[7] = '\x0e';
    Bytes openIncomplete = key;
    openIncomplete[14] = '\x01';
    const std::vector<std::tuple<const char*, Bytes, bool>> rows = {
        {"closed complete header partition", key, true},
        {"open incomplete header partition", openIncomplete, true},
        {"another version byte", otherVersion, true},
        {"first 14 bytes", key.substr(0, 14), true},
        {"first 13 bytes", key.substr(0, 13), false},
        {"body partition", HexBytes("060e2b34020501010d01020101030400"), false},
        {"footer partition", HexBytes("060e2b34020501010d01020101040400"), false},
        {"primer pack", HexBytes("060e2b34020501010d01020101050100"), false},
        {"another registry", HexBytes("060e2b34010101020301021001000000"), false},
        {"text", "OMFI MediaFiles..", false},
    };
    for (const auto& [what, bytes, expected] : rows) {
        EXPECT_EQ(LooksLikeMxf(bytes), expected) << what;
    }
}

TEST(HasMxfExtension, EndingIgnoringAsciiCase) {
    // Only a ".mxf" ending counts, in any ASCII case; a bare ".mxf" passes, while a trailing space
    // or a non-ASCII byte before "mxf" fails.
    const std::vector<std::pair<const char*, bool>> rows = {
        {"Harbor Dawn 01.V1.mxf", true},
        {"CLIP.MXF", true},
        {"clip.Mxf", true},
        {".mxf", true},
        {"clipmxf", false},
        {"clip.mxf.omf", false},
        {"clip.mx", false},
        {"", false},
        {"clip.mxf ", false},
        {"clip.\xc3\xa9mxf", false},
    };
    for (const auto& [name, expected] : rows) EXPECT_EQ(HasMxfExtension(name), expected) << name;
}

TEST(Utf16ToUtf8, Table) {
    struct Row {
        const char* what;
        Bytes utf16;
        bool littleEndian;
        Bytes utf8;
    };
    // The rows show the rules. Each unpaired surrogate becomes U+FFFD, conversion stops at the
    // first NUL unit, and an odd last byte is dropped. In the two-high case only the first is
    // unpaired.
    const std::vector<Row> rows = {
        {"empty", "", false, ""},
        {"big-endian", HexBytes("0041 0062"), false, "Ab"},
        {"little-endian", HexBytes("4100 6200"), true, "Ab"},
        {"two-byte form", HexBytes("00e9 07ff"), false, "\xc3\xa9\xdf\xbf"},
        {"three-byte form", HexBytes("0800 2615 ffff"), false,
         "\xe0\xa0\x80\xe2\x98\x95\xef\xbf\xbf"},
        {"surrogate pair", HexBytes("d83c df9e"), false, "\xf0\x9f\x8e\x9e"},
        {"surrogate pair little-endian", HexBytes("3cd8 9edf"), true, "\xf0\x9f\x8e\x9e"},
        {"highest code point", HexBytes("dbff dfff"), false, "\xf4\x8f\xbf\xbf"},
        {"high surrogate at the end", HexBytes("0041 d83c"), false, "A\xef\xbf\xbd"},
        {"high surrogate before a letter", HexBytes("d83c 0041"), false,
         "\xef\xbf\xbd"
         "A"},
        {"two high surrogates", HexBytes("d83c d83c df9e"), false, "\xef\xbf\xbd\xf0\x9f\x8e\x9e"},
        {"low surrogate alone", HexBytes("df9e 0041"), false,
         "\xef\xbf\xbd"
         "A"},
        {"stops at NUL", HexBytes("0041 0000 0042"), false, "A"},
        {"NUL first", HexBytes("0000 0042"), false, ""},
        {"odd last byte dropped", HexBytes("0041 00"), false, "A"},
        {"one byte", HexBytes("41"), false, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Utf16ToUtf8(row.utf16, row.littleEndian), row.utf8) << row.what;
        // Every output, damaged input included, must be valid UTF-8.
        EXPECT_TRUE(IsValidUtf8(Utf16ToUtf8(row.utf16, row.littleEndian))) << row.what;
    }
}

// The reads: what a network share sees of a media file.
TEST(ReadMxfHeaderReads, ShortHeaderMetadataIsOneRead) {
    MxfOptions options;
    // A large essence shows that the header is found without reading into it.
    options.essenceBytes = 8 * 1024 * 1024;
    const fixtures::MxfFileBytes built = fixtures::BuildMxfFile(options);
    MemoryFile memory(built.bytes);
    CountingFile file(memory);
    ExpectHeader(ReadMxfHeader(file), kEverything, built);
    ASSERT_EQ(file.reads.size(), 1u);
    EXPECT_EQ(file.reads[0].position, 0u);
    // One read of kMxfHeaderFirstRead bytes from offset 0 covers short header metadata.
    EXPECT_EQ(file.reads[0].count, kMxfHeaderFirstRead);
}

TEST(ReadMxfHeaderReads, LongHeaderMetadataIsOneMoreReadUpToItsEnd) {
    MxfOptions options;
    // A 300000-byte set pushes the metadata past the first read, so exactly one more read is
    // needed.
    options.largeSetBytes = 300000;
    options.essenceBytes = 2 * 1024 * 1024;
    for (bool countFill : {false, true}) {
        SCOPED_TRACE(countFill ? "count includes the fill" : "count from the primer pack");
        options.countFill = countFill;
        const fixtures::MxfFileBytes built = fixtures::BuildMxfFile(options);
        MemoryFile memory(built.bytes);
        CountingFile file(memory);
        ExpectHeader(ReadMxfHeader(file), kEverything, built);
        EXPECT_EQ(file.reads.size(), 2u);
        // The two reads are contiguous, with no gap or repeated byte.
        EXPECT_EQ(file.BytesAsked(), file.Furthest());
        // Counted from the primer pack, a count that includes the fill ends that fill's
        // length too late.
        const uint64_t fill = countFill ? built.metadataStart - built.partitionEnd : 0;
        EXPECT_EQ(file.Furthest(), built.metadataEnd + fill);
    }
}

TEST(ReadMxfHeaderReads, WithoutACountReadsDoubleUntilTheBodyPartition) {
    MxfOptions options;
    options.largeSetBytes = 300000;
    options.essenceBytes = 2 * 1024 * 1024;
    options.lie = MxfLie::HeaderByteCountZero;
    const fixtures::MxfFileBytes built = fixtures::BuildMxfFile(options);
    MemoryFile memory(built.bytes);
    CountingFile file(memory);
    ExpectHeader(ReadMxfHeader(file), kEverything, built);
    // Each read goes on where the last one ended and at least doubles what is at hand.
    ASSERT_GE(file.reads.size(), 2u);
    for (size_t i = 1; i < file.reads.size(); ++i) {
        EXPECT_EQ(file.reads[i].position, file.reads[i - 1].position + file.reads[i - 1].count);
        // Each new read is at least as large as its starting position, which is everything read so
        // far, so the data at hand at least doubles.
        EXPECT_GE(file.reads[i].count, file.reads[i].position);
    }
    // Doubling can overshoot the metadata's end, but never reads past twice that end.
    EXPECT_LE(file.Furthest(), 2 * built.metadataEnd);
}

TEST(ReadMxfHeaderReads, LyingLengthsCostNoFurtherRead) {
    for (MxfLie lie :
         {MxfLie::SetPastEnd, MxfLie::SetPastItsEnd, MxfLie::NineByteLength, MxfLie::ItemPastSet,
          MxfLie::HeaderByteCountHuge, MxfLie::HeaderByteCountZero, MxfLie::PartitionPastEnd}) {
        SCOPED_TRACE(static_cast<int>(lie));
        MxfOptions options;
        options.lie = lie;
        options.essenceBytes = 6 * 1024 * 1024;
        const fixtures::MxfFileBytes built = fixtures::BuildMxfFile(options);
        MemoryFile memory(built.bytes);
        CountingFile file(memory);
        // Every lie is caught inside the first read; no false length may lead to a second one.
        ASSERT_TRUE(ReadMxfHeader(file).has_value());
        EXPECT_EQ(file.reads.size(), 1u);
    }
}

TEST(ReadMxfHeaderReads, HeaderMetadataPastTheLimitIsNotRead) {
    MxfOptions options;
    options.largeSetBytes = kMxfHeaderReadLimit + 1000;
    options.essenceBytes = 100;
    const fixtures::MxfFileBytes built = fixtures::BuildMxfFile(options);
    MemoryFile memory(built.bytes);
    CountingFile file(memory);
    // The sets before the material package are read, the rest would take too much.
    ExpectHeader(ReadMxfHeader(file), {"Spot30", "", "", Id::None}, built);
    // The reader stops at the limit instead of fetching a set that would pass it.
    EXPECT_LE(file.BytesAsked(), kMxfHeaderReadLimit);
    EXPECT_EQ(file.reads.size(), 1u);
}

TEST(ReadMxfHeaderFiles, FileOnDisk) {
    fixtures::TempFolder temp;
    MxfOptions options;
    options.prefaceProject.reset();
    options.attributeProject = "Spot31";
    const std::string path = temp.Path("Harbor Dawn 01.V1.mxf");
    const fixtures::MxfFileBytes built = fixtures::WriteMxfFile(path, options);
    FileError error;
    // The same read made through a file opened on disk rather than held in memory.
    auto file = RealFileSystem().OpenRead(path, &error);
    ASSERT_TRUE(file) << error.message;
    ExpectHeader(ReadMxfHeader(*file), {"Spot31", "Harbor Dawn 01", "A001", Id::File}, built);
}

// OP-Atom files written by another program: no project, and three packages of which the
// file package is the one whose id counts.
TEST(ReadMxfHeaderSamples, FilesWrittenByAnotherProgram) {
    MT_REQUIRE_REALDATA();
    const std::vector<std::pair<const char*, const char*>> samples = {
        {"mxf/Harbor Dawn 01.V1.mxf",
         "060a2b340101010501010d001362347152947134856234710052947134856201"},
        {"mxf/Harbor Dawn 01.A1.mxf",
         "060a2b340101010501010d00131bff5c529471341e1bff5c00529471341e1b01"},
    };
    for (const auto& [relative, umid] : samples) {
        SCOPED_TRACE(relative);
        FileError error;
        auto file = RealFileSystem().OpenRead(fixtures::RealDataPath(relative), &error);
        ASSERT_TRUE(file) << error.message;
        CountingFile counted(*file);
        const auto header = ReadMxfHeader(counted);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->project, "");
        EXPECT_EQ(header->clipName, "Harbor Dawn 01");
        EXPECT_EQ(header->tapeName, "A001");
        EXPECT_EQ(header->fileId, HexBytes(umid));
        // Real files written by another program also need only one read.
        EXPECT_EQ(counted.reads.size(), 1u);
    }
}

}  // namespace
}  // namespace mt
