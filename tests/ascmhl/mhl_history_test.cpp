// The history folder: the examples read in place; generations appended through temporaries
// that never replace a file, the chain after them, nothing outside root/ascmhl; a run killed
// anywhere between the generation and the chain healed by the next; a history that does not
// add up said so.

#include "ascmhl/mhl_history.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ascmhl/c4_id.h"
#include "ascmhl/mhl_chain.h"
#include "fixtures/fault_injecting_file_system.h"
#include "fixtures/media_files.h"
#include "fixtures/scripted_file_system.h"
#include "fixtures/temp_folder.h"
#include "mhl_examples.h"

namespace mt {
namespace {

using namespace fixtures;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Builds a TimePoint from UTC calendar fields by counting days with sys_days and adding the time
// of day, then casting to TimePoint's own duration; for example Utc(2020, 1, 16, 9, 15, 0) gives
// kFirst, whose stamp reads 2020-01-16_091500Z in a generation name.
TimePoint Utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    using namespace std::chrono;
    return time_point_cast<TimePoint::duration>(
        sys_days(year_month_day{year(y), month(mo), day(d)}) + hours(h) + minutes(mi) + seconds(s));
}

const TimePoint kFirst = Utc(2020, 1, 16, 9, 15, 0);

// A one-file generation whose creation date and hash date are both `when`, so two calls with
// different times give different bytes and different file names, while two calls with the same
// time give identical bytes.
MhlGeneration SomeGeneration(TimePoint when, const std::string& digest = "0ea03b369a463d9d") {
    MhlGeneration g;
    g.creator.creationDate = when;
    g.creator.hostName = "bay";
    g.creator.toolName = "MacTarnwick";
    g.ignorePatterns = {".DS_Store", "ascmhl", "ascmhl/"};
    MhlFileEntry file;
    file.path = "Clips/A.mov";
    file.size = 5;
    // One Xxh64 hash marked Original, dated with the generation's own time; the default digest is
    // only a fixed value for the XML to carry.
    file.hashes = {{HashAlgorithm::Xxh64, digest, HashAction::Original, when}};
    g.files = {file};
    return g;
}

// A copied folder "A002R2EC" with a file, in a fresh temp folder.
class MhlHistoryTest : public ::testing::Test {
protected:
    // Clips/A.mov holds five bytes to match the size 5 in SomeGeneration, and Beside sits next to
    // root so the tests can show that appending never touches it.
    MhlHistoryTest() {
        MakeFolder(root + "/Clips");
        WriteFileBytes(root + "/Clips/A.mov", "abcd\n");
        MakeFolder(temp.Path("Beside"));
        WriteFileBytes(temp.Path("Beside/other.txt"), "not ours");
    }

    // With no name this is root/ascmhl itself, otherwise a file inside it.
    std::string History(const std::string& name = {}) const {
        return name.empty() ? root + "/ascmhl" : root + "/ascmhl/" + name;
    }

    // Loads a fresh history of root through fs and appends; the path written.
    std::string Append(FileSystem& fs, TimePoint when) {
        // A new MhlHistory each time, so every append starts from what is on disk and not from
        // state left by an earlier call.
        MhlHistory history(fs, root);
        std::string error;
        // EXPECT and not ASSERT, since this helper returns a value; a failed append returns an
        // empty path, which the caller's comparison then rejects.
        EXPECT_TRUE(history.Load(error)) << error;
        const auto result = history.Append(SomeGeneration(when));
        EXPECT_TRUE(result.appended) << result.error;
        return result.appended ? result.appended->path : std::string();
    }

    // A missing or unreadable chain both come back as an empty list, so a size check in the caller
    // fails without crashing.
    std::vector<MhlChainEntry> ChainOnDisk() const {
        auto bytes = ReadFileBytes(History("ascmhl_chain.xml"));
        if (!bytes) return {};
        auto read = ReadChainXml(*bytes);
        return read.chain ? *read.chain : std::vector<MhlChainEntry>{};
    }

    // The chain lists exactly these file names, numbered from 1, each with its file's C4 id.
    void ExpectChainOf(const std::vector<std::string>& names) const {
        const auto chain = ChainOnDisk();
        // ASSERT so that the loop below never indexes past the end of a short chain.
        ASSERT_EQ(chain.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(chain[i].sequenceNumber, static_cast<int>(i + 1));
            EXPECT_EQ(chain[i].path, names[i]);
            auto bytes = ReadFileBytes(History(names[i]));
            ASSERT_TRUE(bytes) << names[i];
            // The id is taken from the bytes now on disk, so any change to a generation after it
            // was chained fails here.
            EXPECT_EQ(chain[i].c4, C4IdOf(*bytes)) << names[i];
        }
    }

    TempFolder temp;
    const std::string root = temp.Path("A002R2EC");
    // Each name is the four-digit sequence number, the root folder's name and the UTC creation
    // time ending in Z; second and third match the times used by the later appends.
    const std::string first = "0001_A002R2EC_2020-01-16_091500Z.mhl";
    const std::string second = "0002_A002R2EC_2020-01-17_143000Z.mhl";
    const std::string third = "0003_A002R2EC_2020-01-18_000000Z.mhl";
};

// The first example root must hold one chained generation and the second two, which is why the
// next numbers expected are 2 and 3.
TEST(MhlHistoryExamplesTest, TheExampleHistoriesAddUp) {
    MT_REQUIRE_REALDATA();
    const struct {
        std::string root;
        int next;
    } cases[] = {{MhlExampleRoots()[0], 2}, {MhlExampleRoots()[1], 3}};
    for (const auto& c : cases) {
        MhlHistory history(RealFileSystem(), MhlExamplePath(c.root));
        std::string error;
        ASSERT_TRUE(history.Load(error)) << error;
        EXPECT_THAT(history.Problems(), IsEmpty()) << c.root;
        EXPECT_EQ(history.NextSequenceNumber(), c.next);
        // Equal counts plus inChain on every file means that no generation on disk is missing from
        // the chain.
        ASSERT_EQ(history.Generations().size(), history.Chain().size());
        for (const MhlGenerationFile& file : history.Generations()) {
            EXPECT_TRUE(file.inChain) << file.fileName;
            EXPECT_TRUE(file.generation) << file.fileName;
        }
        // The sequence number and the time are passed in, so the expected name does not depend on
        // how long the example's history is.
        EXPECT_EQ(history.GenerationFileName(1, kFirst), "0001_A002R2EC_2020-01-16_091500Z.mhl");
    }
}

// A root with no ascmhl folder loads as a history of zero generations, and loading it creates
// nothing.
TEST_F(MhlHistoryTest, AFolderWithoutHistoryIsAnEmptyOne) {
    MhlHistory history(RealFileSystem(), root);
    std::string error;
    ASSERT_TRUE(history.Load(error));
    EXPECT_THAT(history.Chain(), IsEmpty());
    EXPECT_EQ(history.NextSequenceNumber(), 1);
    EXPECT_FALSE(PathExists(History()));  // reading makes nothing
}

TEST_F(MhlHistoryTest, TheFirstAppendWritesTheGenerationAndTheChainThatTheSchemasAccept) {
    EXPECT_EQ(Append(RealFileSystem(), kFirst), History(first));

    // The listing holds exactly the generation and the chain, so no temporary file is left behind
    // after the renames.
    EXPECT_THAT(ListFolder(History()), ElementsAre(first, "ascmhl_chain.xml"));
    // The file on disk must match WriteGenerationXml byte for byte for the same generation.
    EXPECT_EQ(ReadFileBytes(History(first)), WriteGenerationXml(SomeGeneration(kFirst)));
    ExpectChainOf({first});

    // Schema checks come after the on-disk checks, so those still run where the schema step
    // cannot.
    MT_REQUIRE_REALDATA();
    MT_REQUIRE_XMLLINT(xmllint);
    const ProgramRun generation =
        ValidateWithSchema(temp, *xmllint, MhlExamplePath("ASCMHL.xsd"), History(first));
    EXPECT_EQ(generation.status, 0) << generation.err;
    const ProgramRun chain = ValidateWithSchema(
        temp, *xmllint, MhlExamplePath("ASCMHLDirectory.xsd"), History("ascmhl_chain.xml"));
    EXPECT_EQ(chain.status, 0) << chain.err;
}

TEST_F(MhlHistoryTest, ASecondAppendLeavesTheFirstGenerationByteForByte) {
    Append(RealFileSystem(), kFirst);
    const auto before = ReadFileBytes(History(first));

    EXPECT_EQ(Append(RealFileSystem(), Utc(2020, 1, 17, 14, 30, 0)), History(second));

    // The second append must not rewrite or touch the first generation's bytes.
    EXPECT_EQ(ReadFileBytes(History(first)), before);
    EXPECT_THAT(ListFolder(History()), ElementsAre(first, second, "ascmhl_chain.xml"));
    ExpectChainOf({first, second});
    MhlHistory reread(RealFileSystem(), root);
    std::string error;
    ASSERT_TRUE(reread.Load(error));
    EXPECT_THAT(reread.Problems(), IsEmpty());
    // Reloading two chained generations gives no problems and continues at 3.
    EXPECT_EQ(reread.NextSequenceNumber(), 3);
}

TEST_F(MhlHistoryTest, NothingIsWrittenOutsideTheHistoryFolder) {
    // ScriptedFileSystem forwards to the real file system and records each call, with its op and
    // paths, for the check below.
    ScriptedFileSystem fs(RealFileSystem());
    Append(fs, kFirst);
    Append(fs, Utc(2020, 1, 17, 14, 30, 0));

    int changes = 0;
    for (const auto& call : fs.calls()) {
        // Only the ops that change the disk are checked, and for a rename both its source and its
        // target must lie in the history folder.
        if (call.op == "CreateNew" || call.op == "CreateFolder" || call.op == "Rename" ||
            call.op == "Remove" || call.op == "Write" || call.op == "SetAttribute") {
            ++changes;
            EXPECT_TRUE(IsAtOrBelow(call.path, History())) << call.op << " " << call.path;
            if (!call.path2.empty() && call.op == "Rename") {
                EXPECT_TRUE(IsAtOrBelow(call.path2, History())) << call.path2;
            }
        }
    }
    // A positive count proves the filter matched real calls, so the loop above did not pass merely
    // by finding nothing to check.
    EXPECT_GT(changes, 0);
    // The whole tree afterwards: Beside is as the fixture left it, and no temporary survives
    // anywhere.
    EXPECT_THAT(
        ListTree(temp.path()),
        ElementsAre("A002R2EC/", "A002R2EC/Clips/", "A002R2EC/Clips/A.mov", "A002R2EC/ascmhl/",
                    "A002R2EC/ascmhl/" + first, "A002R2EC/ascmhl/" + second,
                    "A002R2EC/ascmhl/ascmhl_chain.xml", "Beside/", "Beside/other.txt"));
}

TEST_F(MhlHistoryTest, ARunKilledBetweenGenerationAndChainIsHealedByTheNext) {
    // What a kill leaves at each step of writing generation 2 and its chain, made by hand
    // from a history of two: the chain then still lists generation 1 alone, or stands aside.
    const struct {
        // In each case generation 2 already has its final name. The cases are: the old chain still
        // in place beside a cut-off temporary; the old chain only under .previous; and the new
        // two-entry chain in place while .previous still exists.
        const char* when;
        bool oldChainInPlace;
        bool oldChainAside;
        bool newChainInPlace;
    } cases[] = {
        {"after the generation got its name", true, false, false},
        {"after the old chain stepped aside", false, true, false},
        {"after the new chain got its name", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        TempFolder scratch;
        const std::string r = scratch.Path("A002R2EC");
        MakeFolder(r + "/ascmhl");
        const std::string h = r + "/ascmhl/";
        const std::string text1 = WriteGenerationXml(SomeGeneration(kFirst));
        const std::string text2 = WriteGenerationXml(SomeGeneration(Utc(2020, 1, 17, 14, 30, 0)));
        WriteFileBytes(h + first, text1);
        WriteFileBytes(h + second, text2);
        const std::string oldChain = WriteChainXml({{1, first, C4IdOf(text1)}});
        if (c.oldChainInPlace) WriteFileBytes(h + "ascmhl_chain.xml", oldChain);
        if (c.oldChainAside) WriteFileBytes(h + ".ascmhl_chain.xml.previous", oldChain);
        if (c.newChainInPlace) {
            WriteFileBytes(h + "ascmhl_chain.xml",
                           WriteChainXml({{1, first, C4IdOf(text1)}, {2, second, C4IdOf(text2)}}));
        } else {
            // The temporary of the new chain, cut short by the kill.
            WriteFileBytes(h + ".ascmhl_chain.xml.0.part", "<?xml version=\"1.0\"?>\n<ascmh");
        }

        MhlHistory history(RealFileSystem(), r);
        std::string error;
        ASSERT_TRUE(history.Load(error)) << error;
        EXPECT_THAT(history.Problems(), IsEmpty());
        // In every case the next number is 3, even where the chain lists only generation 1, so the
        // number follows the generation files on disk.
        EXPECT_EQ(history.NextSequenceNumber(), 3);
        const auto appended = history.Append(SomeGeneration(Utc(2020, 1, 18, 0, 0, 0)));
        ASSERT_TRUE(appended.appended) << appended.error;

        // The chain after appending generation 3 must list generation 2 with the id of its bytes,
        // so the history heals generation 2 into the chain before adding 3.
        auto chain = ReadChainXml(*ReadFileBytes(h + "ascmhl_chain.xml"));
        ASSERT_TRUE(chain.chain);
        ASSERT_EQ(chain.chain->size(), 3u);
        EXPECT_EQ((*chain.chain)[1].path, second);
        EXPECT_EQ((*chain.chain)[1].c4, C4IdOf(text2));
        EXPECT_EQ((*chain.chain)[2].path, third);
        EXPECT_EQ(ReadFileBytes(h + first), text1);
        EXPECT_EQ(ReadFileBytes(h + second), text2);
        // The step-aside copy of the old chain is gone once the append finishes.
        EXPECT_FALSE(PathExists(h + ".ascmhl_chain.xml.previous"));
    }
}

TEST_F(MhlHistoryTest, HealAloneListsTheGenerationsTheChainLacks) {
    Append(RealFileSystem(), kFirst);
    const auto oneChain = ReadFileBytes(History("ascmhl_chain.xml"));
    Append(RealFileSystem(), Utc(2020, 1, 17, 14, 30, 0));
    // Puts back the one-entry chain, leaving generation 2 on disk but outside the chain.
    WriteFileBytes(History("ascmhl_chain.xml"), *oneChain);

    MhlHistory history(RealFileSystem(), root);
    std::string error;
    ASSERT_TRUE(history.Load(error));
    EXPECT_EQ(history.Chain().size(), 1u);
    // Heal adds the unlisted generation both on disk and in the loaded history, as the checks
    // below show.
    ASSERT_TRUE(history.Heal(error)) << error;

    ExpectChainOf({first, second});
    EXPECT_EQ(history.Chain().size(), 2u);
    EXPECT_TRUE(history.Generations().back().inChain);
}

TEST_F(MhlHistoryTest, AFailedRenameOfTheChainKeepsTheOldChainAndTheNextRunHeals) {
    Append(RealFileSystem(), kFirst);
    const auto oldChain = ReadFileBytes(History("ascmhl_chain.xml"));
    FaultInjectingFileSystem fs(RealFileSystem());
    // Renames: the generation to its name, the old chain aside, the new chain to its name.
    fs.FailNthRename(3, EIO);
    MhlHistory history(fs, root);
    std::string error;
    ASSERT_TRUE(history.Load(error));
    const auto result = history.Append(SomeGeneration(Utc(2020, 1, 17, 14, 30, 0)));

    EXPECT_FALSE(result.appended);
    // The error says that the generation was written, even though the chain was not updated.
    EXPECT_THAT(result.error, HasSubstr("was written"));
    EXPECT_EQ(ReadFileBytes(History("ascmhl_chain.xml")), oldChain);
    // The listing shows no .previous and no temporary, and the chain bytes match the old ones, so
    // the old chain is back at its name.
    EXPECT_THAT(ListFolder(History()), ElementsAre(first, second, "ascmhl_chain.xml"));

    // A plain append on the next run adds generation 2 and generation 3 to the chain.
    Append(RealFileSystem(), Utc(2020, 1, 18, 0, 0, 0));
    ExpectChainOf({first, second, third});
}

TEST_F(MhlHistoryTest, AGenerationThatCannotBeWrittenLeavesNothing) {
    Append(RealFileSystem(), kFirst);
    const auto chain = ReadFileBytes(History("ascmhl_chain.xml"));
    // Three faults that strike before the generation gets its name: writes failing past a limit,
    // the first rename refused, and no file creatable at all.
    const struct {
        const char* why;
        std::function<void(FaultInjectingFileSystem&)> fault;
    } cases[] = {
        {"disk full", [](FaultInjectingFileSystem& fs) { fs.FailWritesAfter(100); }},
        {"rename refused", [](FaultInjectingFileSystem& fs) { fs.FailNthRename(1, EACCES); }},
        {"no file can be made", [](FaultInjectingFileSystem& fs) { fs.FailCreateNew(EROFS); }},
    };
    // All cases share one root; each must leave it exactly as generation 1 left it, or the listing
    // check in the next case would fail.
    for (const auto& c : cases) {
        FaultInjectingFileSystem fs(RealFileSystem());
        c.fault(fs);
        MhlHistory history(fs, root);
        std::string error;
        ASSERT_TRUE(history.Load(error));
        const auto result = history.Append(SomeGeneration(Utc(2020, 1, 17, 14, 30, 0)));

        EXPECT_FALSE(result.appended) << c.why;
        EXPECT_FALSE(result.error.empty()) << c.why;
        // No temporary, no partial generation 2 and an unchanged chain after each failure.
        EXPECT_THAT(ListFolder(History()), ElementsAre(first, "ascmhl_chain.xml")) << c.why;
        EXPECT_EQ(ReadFileBytes(History("ascmhl_chain.xml")), chain) << c.why;
    }
}

TEST_F(MhlHistoryTest, AGenerationFileIsNeverReplaced) {
    Append(RealFileSystem(), kFirst);
    // Another run took the next name between our look and our rename.
    ScriptedFileSystem fs(RealFileSystem());
    // When the first rename is seen, which moves the generation to its name, the script writes
    // another file at that rename's target path and then lets the call go on.
    fs.SetScript([&](ScriptedFileSystem::Call& call) -> std::optional<FileError> {
        if (call.op == "Rename" && call.nth == 1) WriteFileBytes(call.path2, "theirs");
        return std::nullopt;
    });
    MhlHistory history(fs, root);
    std::string error;
    ASSERT_TRUE(history.Load(error));
    const auto result = history.Append(SomeGeneration(Utc(2020, 1, 17, 14, 30, 0)));

    // The append fails instead of overwriting: the other file keeps "theirs" and the chain still
    // lists generation 1 alone.
    EXPECT_FALSE(result.appended);
    EXPECT_EQ(ReadFileBytes(History(second)), "theirs");
    EXPECT_THAT(ListFolder(History()), ElementsAre(first, second, "ascmhl_chain.xml"));
    ExpectChainOf({first});
}

TEST_F(MhlHistoryTest, AHistoryThatDoesNotAddUpSaysSo) {
    Append(RealFileSystem(), kFirst);
    Append(RealFileSystem(), Utc(2020, 1, 17, 14, 30, 0));
    const struct {
        const char* why;
        std::function<void()> damage;
        const char* problem;
        // The next number expected after the damage is done to a two-generation history.
        int next;
    } cases[] = {
        {"a generation changed",
         [&] {
             auto bytes = *ReadFileBytes(History(first));
             // Turns the host name "bay" into "Bay", changing the bytes and so the C4 id while the
             // XML stays readable.
             bytes[bytes.find("bay")] = 'B';
             WriteFileBytes(History(first), bytes);
         },
         "its C4 id differs", 3},
        {"a generation gone", [&] { std::filesystem::remove(History(first)); }, "is missing", 3},
        {"a generation that is no hash list",
         [&] { WriteFileBytes(History("0003_A002R2EC_2020-01-18_000000Z.mhl"), "<junk"); },
         "is no hash list", 4},
        {"a generation past a gap",
         [&] {
             // Number 5 leaves a gap after 2, yet the next number still goes past it to 6.
             WriteFileBytes(History("0005_A002R2EC_2020-01-18_000000Z.mhl"),
                            WriteGenerationXml(SomeGeneration(kFirst)));
         },
         "does not follow", 6},
        {"two of one number",
         [&] {
             // A second file numbered 2 with a different time; the next number stays 3.
             WriteFileBytes(History("0002_A002R2EC_2020-01-17_150000Z.mhl"),
                            WriteGenerationXml(SomeGeneration(kFirst)));
         },
         "have the number 2", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempFolder scratch;
        // Copies the intact history aside; it is copied back at the end so that each case starts
        // from the same two generations.
        std::filesystem::copy(root, scratch.Path("A002R2EC"),
                              std::filesystem::copy_options::recursive);
        const std::string saved = scratch.Path("A002R2EC");
        c.damage();

        // The damage was done to root and not to the copy, so root is the one loaded.
        MhlHistory history(RealFileSystem(), root);
        std::string error;
        ASSERT_TRUE(history.Load(error)) << error;
        EXPECT_THAT(history.Problems(), Contains(HasSubstr(c.problem)));
        EXPECT_EQ(history.NextSequenceNumber(), c.next);

        std::filesystem::remove_all(root);
        std::filesystem::copy(saved, root, std::filesystem::copy_options::recursive);
    }
}

// A stray generation 3 that is not in the chain does not stop the next append; the new file
// becomes 4, and the chain lists only 1 and 4.
TEST_F(MhlHistoryTest, AGapDoesNotKeepTheNewGenerationOutOfTheChain) {
    Append(RealFileSystem(), kFirst);
    const std::string stray = "0003_A002R2EC_2020-01-18_000000Z.mhl";
    WriteFileBytes(History(stray), WriteGenerationXml(SomeGeneration(kFirst)));

    const std::string written = Append(RealFileSystem(), Utc(2020, 1, 19, 0, 0, 0));

    EXPECT_EQ(written, History("0004_A002R2EC_2020-01-19_000000Z.mhl"));
    const auto chain = ChainOnDisk();
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[1].sequenceNumber, 4);
}

TEST_F(MhlHistoryTest, AChainThatCannotBeReadStopsEveryWrite) {
    Append(RealFileSystem(), kFirst);
    // Three chains that cannot be read: cut off mid-element, a wrong root element, and an empty
    // file.
    for (const std::string& chain :
         {std::string("<ascmhldirectory xmlns=\"urn:ASC:MHL:DIRECTORY:v2.0\"><hashlist"),
          std::string("<other/>"), std::string("")}) {
        WriteFileBytes(History("ascmhl_chain.xml"), chain);
        MhlHistory history(RealFileSystem(), root);
        std::string error;
        // A failed Load still leaves a history object, whose Append must be refused with nothing
        // written and the bad chain kept byte for byte.
        EXPECT_FALSE(history.Load(error));
        EXPECT_THAT(error, HasSubstr("is no chain"));
        EXPECT_FALSE(history.Append(SomeGeneration(Utc(2020, 1, 17, 0, 0, 0))).appended);
        EXPECT_EQ(ReadFileBytes(History("ascmhl_chain.xml")), chain);
        EXPECT_THAT(ListFolder(History()), ElementsAre(first, "ascmhl_chain.xml"));
    }
}

TEST(MhlHistoryNamesTest, ARootNameThatIsNotUtf8NamesTheGenerationInText) {
    TempFolder temp;
    // A single 0xE9 byte is not valid UTF-8, and &, < and > need escaping in XML.
    const std::string root = temp.Path("Caf\xE9 & <Co>");
    MakeFolder(root);
    MhlHistory history(RealFileSystem(), root);
    std::string error;
    ASSERT_TRUE(history.Load(error));
    const auto result = history.Append(SomeGeneration(kFirst));
    ASSERT_TRUE(result.appended) << result.error;

    // The invalid byte shows up in the name as %E9, while &, < and > stay as they are in the file
    // name.
    const std::string name = "0001_Caf%E9 & <Co>_2020-01-16_091500Z.mhl";
    EXPECT_EQ(result.appended->path, root + "/ascmhl/" + name);
    MhlHistory reread(RealFileSystem(), root);
    ASSERT_TRUE(reread.Load(error));
    EXPECT_THAT(reread.Problems(), IsEmpty());
    ASSERT_EQ(reread.Chain().size(), 1u);
    // After reloading, the chain records the same escaped name as the file on disk.
    EXPECT_EQ(reread.Chain()[0].path, name);

    MT_REQUIRE_REALDATA();
    MT_REQUIRE_XMLLINT(xmllint);
    // Validating the chain against the schema shows the special characters were escaped inside the
    // XML.
    const ProgramRun run = ValidateWithSchema(temp, *xmllint, MhlExamplePath("ASCMHLDirectory.xsd"),
                                              root + "/ascmhl/ascmhl_chain.xml");
    EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace mt
