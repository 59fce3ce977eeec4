// Hash lists and chains as text: the examples read and written back byte for byte, our own
// generations and chains read back as written and accepted by the schemas, names that XML
// cannot hold as they are, dates, and documents that are XML but no hash list.

#include "ascmhl/mhl_generation.h"

#include <chrono>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ascmhl/c4_id.h"
#include "ascmhl/mhl_chain.h"
#include "ascmhl/mhl_dates.h"
#include "ascmhl/mhl_text.h"
#include "fixtures/media_files.h"
#include "fixtures/temp_folder.h"
#include "mhl_examples.h"

namespace mt {
namespace {

using namespace fixtures;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Builds an exact UTC instant from a civil date with the C++20 calendar. sys_days counts days from
// 1970-01-01 with no time zone, and the sum is cast to TimePoint's own duration so it can be
// compared with TimePoint values directly.
TimePoint Utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    using namespace std::chrono;
    return time_point_cast<TimePoint::duration>(
        sys_days(year_month_day{year(y), month(mo), day(d)}) + hours(h) + minutes(mi) + seconds(s));
}

// Every example generation file, by its path among the sample files.
std::vector<std::string> ExampleGenerationFiles() {
    // Both roots hold a first generation of the same name; only the file server has a second.
    return {"scenario_02/travel_01/A002R2EC/ascmhl/0001_A002R2EC_2020-01-16_091500Z.mhl",
            "scenario_02/file_server/A002R2EC/ascmhl/0001_A002R2EC_2020-01-16_091500Z.mhl",
            "scenario_02/file_server/A002R2EC/ascmhl/0002_A002R2EC_2020-01-17_143000Z.mhl"};
}

// A generation with every part the model holds, several algorithms, and names that need
// escaping or are not UTF-8.
MhlGeneration RichGeneration() {
    // One instant serves as every hash date, so round-trip comparisons can be exact; the file
    // dates are set 48 and 24 hours before it.
    const TimePoint when = Utc(2024, 3, 7, 9, 5, 3);
    MhlGeneration g;
    g.creator.creationDate = when;
    g.creator.hostName = "edit-bay <3> & \"friends\"";
    g.creator.toolName = "MacTarnwick";
    g.creator.toolVersion = "0.1 'beta'";
    // The second author's email is not an address; the round trip expects it to be dropped.
    g.creator.authors = {{"Ann O'Neil", "ann@example.com", "+1 555", "DIT"},
                         {"No Mail", "not an address", "", ""}};
    g.creator.location = "Stage 5";
    g.creator.comment = "line one\nline two\r\n\ttabbed";
    g.process = MhlProcess::Transfer;
    // Root hashes are listed xxh64 first, the reverse of the order in which they read back.
    g.rootHashes = {{HashAlgorithm::Xxh64, "8d02114c32e28cbe", "f557f8ca8e5a88ef", when},
                    {HashAlgorithm::Xxh128, std::string(32, 'a'), std::string(32, 'b'), when}};
    g.ignorePatterns = {".DS_Store", "ascmhl", "ascmhl/", "*.tmp"};
    MhlFileEntry plain;
    plain.path = "Clips/A & B <take \"1\">.mov";
    plain.size = 123456789012;
    plain.creationDate = when - 48h;
    plain.lastModificationDate = when - 24h;
    // Listed as xxh64, c4, xxh128, md5, they read back as c4, md5, xxh128, xxh64. The md5 entry
    // has neither an action nor a date, which the writer must allow.
    plain.hashes = {
        {HashAlgorithm::Xxh64, "0ea03b369a463d9d", HashAction::Original, when},
        {HashAlgorithm::C4, C4IdOf("x"), HashAction::Verified, when},
        {HashAlgorithm::Xxh128, std::string(32, 'c'), HashAction::Failed, when},
        {HashAlgorithm::Md5, std::string(32, 'd'), std::nullopt, std::nullopt},
    };
    MhlFileEntry odd;
    // MhlPathText turns each byte that is not valid UTF-8, or is not an XML character, into %XX,
    // so this path becomes Caf%E9/d%E9j%E0 vu%01.mov before it is written.
    odd.path = MhlPathText("Caf\xE9/d\xE9j\xE0 vu\x01.mov");
    odd.hashes = {{HashAlgorithm::Xxh3, "933ae634cab499c5", HashAction::Original, when}};
    MhlFileEntry spaced;
    // Leading and trailing blanks must come through the writer and the reader unchanged.
    spaced.path = " leading and trailing ";
    spaced.size = 0;
    spaced.hashes = {{HashAlgorithm::Xxh64, "ef46db3751d8e999", HashAction::Original, when}};
    g.files = {plain, odd, spaced};
    MhlDirectoryEntry clips;
    clips.path = "Clips";
    clips.lastModificationDate = when;
    clips.hashes = {{HashAlgorithm::Xxh64, "4c226b42e27d7af3", "906faa843d591a9f", when}};
    MhlDirectoryEntry cafe;
    // Escaped the same way as the file's path, so this folder entry names that file's parent.
    cafe.path = MhlPathText("Caf\xE9");
    cafe.hashes = {{HashAlgorithm::Xxh3, "0000000000000000", "ffffffffffffffff", when}};
    g.directories = {clips, cafe};
    return g;
}

void ExpectSameHashes(const std::vector<MhlFileHash>& a, const std::vector<MhlFileHash>& b) {
    // An ASSERT in a void helper returns only from the helper, so after a size mismatch the
    // calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].algorithm, b[i].algorithm);
        EXPECT_EQ(a[i].value, b[i].value);
        EXPECT_EQ(a[i].action, b[i].action);
        EXPECT_EQ(a[i].hashDate, b[i].hashDate);
    }
}

TEST(MhlGenerationTest, ReadsTheExamplesAsTheySay) {
    MT_REQUIRE_REALDATA();
    // Index 2 is the file server's second generation, dated 2020-01-17.
    auto bytes = ReadFileBytes(MhlExamplePath(ExampleGenerationFiles()[2]));
    ASSERT_TRUE(bytes);
    const MhlGenerationRead read = ReadGenerationXml(*bytes);
    ASSERT_TRUE(read.generation) << read.error;
    const MhlGeneration& g = *read.generation;

    EXPECT_EQ(g.creator.creationDate, Utc(2020, 1, 17, 14, 30, 0));
    EXPECT_EQ(g.creator.hostName, "myHost.local");
    EXPECT_EQ(g.creator.toolName, "ascmhl.py");
    EXPECT_EQ(g.creator.toolVersion, "0.3 alpha");
    EXPECT_EQ(g.process, MhlProcess::InPlace);
    ASSERT_EQ(g.rootHashes.size(), 1u);
    EXPECT_EQ(g.rootHashes[0].content, "8d02114c32e28cbe");
    EXPECT_EQ(g.rootHashes[0].structure, "f557f8ca8e5a88ef");
    EXPECT_EQ(g.ignorePatterns, (std::vector<std::string>{".DS_Store", "ascmhl", "ascmhl/"}));
    ASSERT_EQ(g.files.size(), 3u);
    EXPECT_EQ(g.files[0].path, "Clips/A002C006_141024_R2EC.mov");
    EXPECT_EQ(g.files[0].size, 5u);
    EXPECT_EQ(g.files[0].lastModificationDate, Utc(2020, 1, 15, 13, 0, 0));
    ASSERT_EQ(g.files[2].hashes.size(), 1u);
    EXPECT_EQ(g.files[2].hashes[0].algorithm, HashAlgorithm::Xxh64);
    EXPECT_EQ(g.files[2].hashes[0].value, "3ab5a4166b9bde44");
    EXPECT_EQ(g.files[2].hashes[0].action, HashAction::Verified);
    ASSERT_EQ(g.directories.size(), 1u);
    EXPECT_EQ(g.directories[0].path, "Clips");
    EXPECT_EQ(g.directories[0].hashes.at(0).structure, "906faa843d591a9f");
}

TEST(MhlGenerationTest, WritesTheExamplesBackByteForByte) {
    MT_REQUIRE_REALDATA();
    for (const std::string& file : ExampleGenerationFiles()) {
        auto bytes = ReadFileBytes(MhlExamplePath(file));
        ASSERT_TRUE(bytes);
        const MhlGenerationRead read = ReadGenerationXml(*bytes);
        ASSERT_TRUE(read.generation) << file << ": " << read.error;
        // Byte-for-byte equality requires the writer to repeat the examples' layout exactly:
        // element order, indentation, attribute order and line ends.
        EXPECT_EQ(WriteGenerationXml(*read.generation), *bytes) << file;
    }
}

TEST(MhlGenerationTest, WhatIsWrittenIsReadBackAsItWas) {
    const MhlGeneration written = RichGeneration();
    const MhlGenerationRead read = ReadGenerationXml(WriteGenerationXml(written));
    ASSERT_TRUE(read.generation) << read.error;
    const MhlGeneration& g = *read.generation;

    EXPECT_EQ(g.creator.creationDate, written.creator.creationDate);
    EXPECT_EQ(g.creator.hostName, written.creator.hostName);
    EXPECT_EQ(g.creator.toolVersion, written.creator.toolVersion);
    ASSERT_EQ(g.creator.authors.size(), 2u);
    EXPECT_EQ(g.creator.authors[0].name, "Ann O'Neil");
    EXPECT_EQ(g.creator.authors[0].email, "ann@example.com");
    EXPECT_EQ(g.creator.authors[0].role, "DIT");
    // The schema wants an address there, so none is written rather than that one.
    EXPECT_EQ(g.creator.authors[1].email, "");
    EXPECT_EQ(g.creator.comment, written.creator.comment);
    EXPECT_EQ(g.process, MhlProcess::Transfer);
    EXPECT_EQ(g.ignorePatterns, written.ignorePatterns);
    ASSERT_EQ(g.rootHashes.size(), 2u);
    // In the schema's order: xxh128 before xxh64.
    EXPECT_EQ(g.rootHashes[0].algorithm, HashAlgorithm::Xxh128);
    EXPECT_EQ(g.rootHashes[1].content, "8d02114c32e28cbe");

    // Walk order: the folder "Caf%E9" after its file, " leading..." first (a blank sorts first).
    ASSERT_EQ(g.files.size(), 3u);
    // A blank (0x20) sorts before any letter, and 'Caf' sorts before 'Cli' because 'a' comes
    // before 'l'.
    EXPECT_EQ(g.files[0].path, " leading and trailing ");
    EXPECT_EQ(g.files[0].size, 0u);
    EXPECT_EQ(g.files[1].path, "Caf%E9/d%E9j%E0 vu%01.mov");
    EXPECT_EQ(g.files[2].path, "Clips/A & B <take \"1\">.mov");
    EXPECT_EQ(g.files[2].size, 123456789012u);
    EXPECT_EQ(g.files[2].creationDate, written.files[0].creationDate);
    EXPECT_EQ(g.files[2].lastModificationDate, written.files[0].lastModificationDate);
    // The order the reader returns is c4, md5, xxh128, xxh64, picked out of the written list by
    // index.
    std::vector<MhlFileHash> inSchemaOrder = {
        written.files[0].hashes[1], written.files[0].hashes[3], written.files[0].hashes[2],
        written.files[0].hashes[0]};
    ExpectSameHashes(g.files[2].hashes, inSchemaOrder);
    ASSERT_EQ(g.directories.size(), 2u);
    // Directories follow the same walk order: Caf%E9 before Clips.
    EXPECT_EQ(g.directories[0].path, "Caf%E9");
    EXPECT_EQ(g.directories[0].hashes.at(0).algorithm, HashAlgorithm::Xxh3);
    EXPECT_EQ(g.directories[1].path, "Clips");
    EXPECT_EQ(g.directories[1].lastModificationDate, written.directories[0].lastModificationDate);
}

TEST(MhlGenerationTest, OurGenerationsAndChainsPassTheSchemas) {
    MT_REQUIRE_REALDATA();
    MT_REQUIRE_XMLLINT(xmllint);
    TempFolder temp;
    MhlGeneration minimal;
    minimal.creator.creationDate = Utc(2024, 1, 1, 0, 0, 0);
    minimal.creator.hostName = "h";
    minimal.creator.toolName = "t";
    // Bytes that are not UTF-8 and characters XML forbids, in every text we write.
    MhlGeneration hostile = RichGeneration();
    // 0xFF is never valid in UTF-8, and 0x01 and 0x1F are not allowed in XML 1.0; the writer must
    // turn them into valid text before xmllint sees them.
    hostile.creator.hostName = "host\xFF\x01\x1F";
    // 0xC0 0xAF is an overlong encoding, which strict UTF-8 refuses.
    hostile.creator.toolName = "tool\xC0\xAF";
    hostile.ignorePatterns.push_back("\xFE\xFF");
    hostile.files[0].path = "a\xED\xA0\x80z";  // an encoded surrogate
    const struct {
        const char* name;
        std::string text;
    } generations[] = {
        {"rich.mhl", WriteGenerationXml(RichGeneration())},
        {"minimal.mhl", WriteGenerationXml(minimal)},
        {"hostile.mhl", WriteGenerationXml(hostile)},
    };
    // Each document must pass the schema and read back; a failure prints xmllint's messages and
    // the whole document.
    for (const auto& g : generations) {
        WriteFileBytes(temp.Path(g.name), g.text);
        const ProgramRun run =
            ValidateWithSchema(temp, *xmllint, MhlExamplePath("ASCMHL.xsd"), temp.Path(g.name));
        EXPECT_EQ(run.status, 0) << g.name << ":\n" << run.err << "\n" << g.text;
        EXPECT_TRUE(ReadGenerationXml(g.text).generation) << g.name;
    }

    // The harness holds the schema: hashes out of the schema's order are refused.
    std::string disordered = WriteGenerationXml(RichGeneration());
    // The first '      <c4 ' is the plain file's c4 hash, first in its hash block. Once that line
    // is cut out, the next '    </hash>' from the same position closes that block, so the line
    // goes back in after the block's other hashes.
    const size_t c4 = disordered.find("      <c4 ");
    const size_t c4End = disordered.find('\n', c4) + 1;
    const std::string c4Line = disordered.substr(c4, c4End - c4);
    disordered.erase(c4, c4End - c4);
    disordered.insert(disordered.find("    </hash>", c4), c4Line);
    WriteFileBytes(temp.Path("disordered.mhl"), disordered);
    // xmllint must reject the moved line; this shows the schema check tells orders apart, so the
    // passes above mean something.
    EXPECT_NE(ValidateWithSchema(temp, *xmllint, MhlExamplePath("ASCMHL.xsd"),
                                 temp.Path("disordered.mhl"))
                  .status,
              0);

    // File names with '&', '<' and an escaped byte test the chain writer's output against the
    // directory schema.
    const std::vector<MhlChainEntry> chain = {
        {1, "0001_A&B <1>_2024-01-01_000000Z.mhl", C4IdOf("one")},
        {2, "0002_caf%E9_2024-01-02_000000Z.mhl", C4IdOf("two")}};
    WriteFileBytes(temp.Path("chain.xml"), WriteChainXml(chain));
    const ProgramRun run = ValidateWithSchema(temp, *xmllint, MhlExamplePath("ASCMHLDirectory.xsd"),
                                              temp.Path("chain.xml"));
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(MhlChainTest, ReadsTheExamplesAndWritesThemBackByteForByte) {
    MT_REQUIRE_REALDATA();
    for (const std::string& root : MhlExampleRoots()) {
        auto bytes = ReadFileBytes(MhlExamplePath(root + "/ascmhl/ascmhl_chain.xml"));
        ASSERT_TRUE(bytes);
        const MhlChainRead read = ReadChainXml(*bytes);
        ASSERT_TRUE(read.chain) << read.error;
        // Each example chain starts at sequence number 1 with the first generation's file name.
        ASSERT_FALSE(read.chain->empty());
        EXPECT_EQ(read.chain->front().sequenceNumber, 1);
        EXPECT_EQ(read.chain->front().path, "0001_A002R2EC_2020-01-16_091500Z.mhl");
        EXPECT_EQ(WriteChainXml(*read.chain), *bytes) << root;
    }
}

TEST(MhlChainTest, ChainsThatCannotBeTrustedAreRefused) {
    const std::string c4 = C4IdOf("x");
    const auto chain = [&](const std::string& inner) {
        return "<ascmhldirectory xmlns=\"urn:ASC:MHL:DIRECTORY:v2.0\">" + inner +
               "</ascmhldirectory>";
    };
    const struct {
        const char* why;
        std::string document;
        const char* error;
    } cases[] = {
        {"hash list namespace", "<ascmhldirectory xmlns=\"urn:ASC:MHL:v2.0\"/>",
         "no ASC MHL chain"},
        {"no namespace", "<ascmhldirectory/>", "no ASC MHL chain"},
        {"no number", chain("<hashlist><path>a.mhl</path><c4>" + c4 + "</c4></hashlist>"),
         "sequence number"},
        {"number zero",
         chain("<hashlist sequencenr=\"0\"><path>a.mhl</path><c4>" + c4 + "</c4></hashlist>"),
         "sequence number"},
        {"number too large",
         chain("<hashlist sequencenr=\"99999999999999999999\"><path>a</path><c4>" + c4 +
               "</c4></hashlist>"),
         "sequence number"},
        {"no path", chain("<hashlist sequencenr=\"1\"><c4>" + c4 + "</c4></hashlist>"), "path"},
        {"bad c4", chain("<hashlist sequencenr=\"1\"><path>a</path><c4>c4xyz</c4></hashlist>"),
         "no C4 id"},
        {"truncated", chain("<hashlist sequencenr=\"1\">").substr(0, 60), "line"},
    };
    // Each document breaks one rule of a chain; the reader must give no chain and an error
    // containing the expected words. The truncated case keeps the first 60 characters. The root
    // start tag takes 52 of them, so the text ends inside '<hashlis' and the parser's error names
    // a line.
    for (const auto& c : cases) {
        const MhlChainRead read = ReadChainXml(c.document);
        EXPECT_FALSE(read.chain) << c.why;
        EXPECT_THAT(read.error, HasSubstr(c.error)) << c.why;
    }
}

TEST(MhlGenerationTest, DocumentsThatAreNoHashListAreRefused) {
    const std::string head = "<hashlist version=\"2.0\" xmlns=\"urn:ASC:MHL:v2.0\">";
    const std::string creator =
        "<creatorinfo><creationdate>2020-01-16T09:15:00+00:00</creationdate>"
        "<hostname>h</hostname><tool>t</tool></creatorinfo>";
    const std::string process = "<processinfo><process>in-place</process></processinfo>";
    const auto withHashes = [&](const std::string& hashes) {
        return head + creator + process + "<hashes>" + hashes + "</hashes></hashlist>";
    };
    // Creator and process alone, with no <hashes>, make a valid hash list; each case below breaks
    // one part of that.
    ASSERT_TRUE(ReadGenerationXml(head + creator + process + "</hashlist>").generation);
    const struct {
        const char* why;
        std::string document;
        const char* error;
    } cases[] = {
        {"wrong namespace", "<hashlist version=\"2.0\" xmlns=\"urn:ASC:MHL:v1.0\"/>", "no ASC MHL"},
        {"chain namespace", "<hashlist version=\"2.0\" xmlns=\"urn:ASC:MHL:DIRECTORY:v2.0\"/>",
         "no ASC MHL"},
        {"version 1", "<hashlist version=\"1.0\" xmlns=\"urn:ASC:MHL:v2.0\"/>", "version 2.0"},
        {"no creator", head + process + "</hashlist>", "has no <creatorinfo>"},
        {"no process", head + creator + "</hashlist>", "has no <processinfo>"},
        {"unknown process",
         head + creator + "<processinfo><process>copy</process></processinfo></hashlist>",
         "no process"},
        {"bad date",
         head +
             "<creatorinfo><creationdate>yesterday</creationdate><hostname>h</hostname>"
             "<tool>t</tool></creatorinfo>" +
             process + "</hashlist>",
         "no date"},
        {"bad size",
         withHashes("<hash><path size=\"-1\">a</path><xxh64>0ea03b369a463d9d</xxh64></hash>"),
         "no size"},
        {"size past 64 bits",
         withHashes("<hash><path size=\"" + std::string(400, '9') +
                    "\">a</path><xxh64>0ea03b369a463d9d</xxh64></hash>"),
         "no size"},
        {"bad digest", withHashes("<hash><path>a</path><xxh64>0ea03b369a46</xxh64></hash>"),
         "no xxh64 digest"},
        {"bad action",
         withHashes("<hash><path>a</path><xxh64 action=\"lost\">0ea03b369a463d9d</xxh64></hash>"),
         "no action"},
        {"no hash", withHashes("<hash><path>a</path></hash>"), "has no hash"},
        {"empty path", withHashes("<hash><path></path><xxh64>0ea03b369a463d9d</xxh64></hash>"),
         "empty path"},
        {"half a folder hash",
         withHashes("<directoryhash><path>d</path><content><xxh64>0ea03b369a463d9d</xxh64>"
                    "</content><structure/></directoryhash>"),
         "without its structure"},
        {"not XML", "<hashlist", "line 1"},
    };
    // Sizes must be non-negative and fit in 64 bits, which 400 nines do not. An xxh64 text needs
    // 16 hex digits, and the bad one has 12. A directoryhash with content needs a structure that
    // is not empty.
    for (const auto& c : cases) {
        const MhlGenerationRead read = ReadGenerationXml(c.document);
        EXPECT_FALSE(read.generation) << c.why;
        EXPECT_THAT(read.error, HasSubstr(c.error)) << c.why;
    }
}

TEST(MhlGenerationTest, UnknownPartsArePassedOver) {
    // Extra elements are skipped and the rest is still read, whether they are in another namespace
    // or not kept by the model (previousPath, metadata, references). The sha1 hash with its 40 hex
    // digits and the flatten process are both understood.
    const MhlGenerationRead read = ReadGenerationXml(
        "<hashlist version=\"2.0\" xmlns=\"urn:ASC:MHL:v2.0\" xmlns:x=\"urn:other\">"
        "<creatorinfo><creationdate>2020-01-16T09:15:00Z</creationdate><hostname>h</hostname>"
        "<tool>t</tool><x:extra/></creatorinfo>"
        "<processinfo><process>flatten</process></processinfo>"
        "<hashes><hash><path>a</path><sha1>" +
        std::string(40, 'e') +
        "</sha1><previousPath>b</previousPath><metadata><anything/></metadata></hash></hashes>"
        "<metadata/><references><hashlistreference><path>p</path><c4>" +
        C4IdOf("p") + "</c4></hashlistreference></references></hashlist>");

    ASSERT_TRUE(read.generation) << read.error;
    EXPECT_EQ(read.generation->process, MhlProcess::Flatten);
    ASSERT_EQ(read.generation->files.size(), 1u);
    EXPECT_EQ(read.generation->files[0].hashes.at(0).algorithm, HashAlgorithm::Sha1);
}

TEST(MhlTextTest, NamesBecomeTextThatXmlHolds) {
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"plain.mov", "plain.mov"},
        {"100% & <more>", "100% & <more>"},  // escaped by the writer, not here
        {"caf\xC3\xA9", "caf\xC3\xA9"},      // UTF-8 stays
        {"caf\xE9", "caf%E9"},               // Mac Roman or Latin-1 does not
        {"\xC3", "%C3"},                     // a sequence cut short
        {"\xC0\xAF", "%C0%AF"},              // overlong
        {"\xED\xA0\x80", "%ED%A0%80"},       // a surrogate
        {"\xEF\xBF\xBE", "%EF%BF%BE"},       // U+FFFE, no XML character
        {std::string("a\0b", 3), "a%00b"},
        {"tab\there\nnew", "tab\there\nnew"},  // XML characters, escaped where needed
        {"bell\x07", "bell%07"},
        {"\xF0\x9F\x8E\xAC clapper", "\xF0\x9F\x8E\xAC clapper"},
    };
    // A byte that is not part of valid UTF-8, or a character XML 1.0 forbids, becomes %XX in
    // uppercase hex. Everything else passes through, a four-byte emoji included, and reserved XML
    // characters are left for the escapers below.
    for (const auto& c : cases) EXPECT_EQ(MhlPathText(c.bytes), c.text) << c.text;

    // Quotes stay as they are in text. A carriage return becomes &#13; because XML parsers turn CR
    // and CR LF into LF, and a bare newline is kept.
    EXPECT_EQ(EscapeXmlText("a&b<c>d\"e'f\rg\n"), "a&amp;b&lt;c&gt;d\"e'f&#13;g\n");
    // In attributes a double quote must be escaped. Tab, newline and CR become character
    // references because XML attribute normalization would otherwise turn each one into a space.
    EXPECT_EQ(EscapeXmlAttribute("a&b<\"c\"\t\n\r"), "a&amp;b&lt;&quot;c&quot;&#9;&#10;&#13;");
}

TEST(MhlDatesTest, DatesAreWrittenInUtcAndReadWithAnyOffset) {
    const TimePoint example = Utc(2020, 1, 16, 9, 15, 0);
    // Milliseconds are dropped, not rounded: 09:15:00.999 is written as 09:15:00.
    EXPECT_EQ(MhlDateText(example + 999ms), "2020-01-16T09:15:00+00:00");
    EXPECT_EQ(MhlFileNameDate(example), "2020-01-16_091500Z");
    // A second before 1970 still writes correctly, so negative time points are handled.
    EXPECT_EQ(MhlDateText(Utc(1969, 12, 31, 23, 59, 59)), "1969-12-31T23:59:59+00:00");

    const struct {
        const char* text;
        std::optional<TimePoint> date;
    } cases[] = {
        {"2020-01-16T09:15:00+00:00", example},
        {"2020-01-16T09:15:00Z", example},
        {"2020-01-16T09:15:00", example},
        {"2020-01-16T11:15:00+02:00", example},
        {"2020-01-15T23:45:00-09:30", example},
        {"2020-01-16T09:15:00.123456+00:00", example},
        {"2024-02-29T00:00:00Z", Utc(2024, 2, 29, 0, 0, 0)},
        {"2200-12-31T23:59:59Z", Utc(2200, 12, 31, 23, 59, 59)},
        {"8672-01-16T09:15:00+00:00", std::nullopt},  // past what the clock holds
        {"0001-01-01T00:00:00Z", std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2020-13-01T00:00:00Z", std::nullopt},
        {"2020-01-16 09:15:00Z", std::nullopt},
        {"2020-01-16T24:00:00Z", std::nullopt},
        {"2020-01-16T09:15:00+0000", std::nullopt},
        {"2020-01-16T09:15:00.Z", std::nullopt},
        {"2020-01-16T09:15:00Zjunk", std::nullopt},
        {"2020-1-16T09:15:00Z", std::nullopt},
        {"", std::nullopt},
    };
    // Offsets are subtracted to reach UTC. 11:15 at +02:00 is 09:15, and 23:45 on the 15th at
    // -09:30 is 09:15 on the 16th; no offset counts as UTC, and fractional seconds are dropped.
    // Each refused text breaks one rule: a date the clock cannot hold, a day or month that does
    // not exist, a space instead of T, hour 24, an offset without a colon, a dot with no digits,
    // trailing text, a one-digit month, or nothing at all.
    for (const auto& c : cases) EXPECT_EQ(ReadMhlDate(c.text), c.date) << c.text;
}

TEST(WalkOrderTest, AFolderComesAfterWhatItHolds) {
    const std::vector<std::string> ordered = {
        "Clips/A/deep.mov", "Clips/A",     "Clips/A002C006.mov",
        "Clips/b.mov",      "Clips",       "Clips2/x",
        "Clips2",           "Sidecar.txt", "a"};
    // The list is in walk order, and checking every pair, each string against itself included,
    // shows WalkOrderBefore is a strict order. It puts a folder after its contents, so
    // 'Clips/b.mov' comes before 'Clips'. It also puts uppercase before lowercase, so
    // 'Sidecar.txt' comes before 'a'.
    for (size_t i = 0; i < ordered.size(); ++i) {
        for (size_t k = 0; k < ordered.size(); ++k) {
            EXPECT_EQ(WalkOrderBefore(ordered[i], ordered[k]), i < k)
                << ordered[i] << " / " << ordered[k];
        }
    }
}

}  // namespace
}  // namespace mt
