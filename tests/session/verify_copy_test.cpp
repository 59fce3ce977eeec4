// Verify Copy and the read-back a copy offers: a folder that a copy went into is checked
// against its hash history, file by file, and the check is recorded; a byte changed after the
// copy and a file gone are named; a copy whose question turned the read-back off is not read
// back.

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "ascmhl/mhl_examples.h"
#include "ascmhl/mhl_history.h"
#include "fixtures/media_files.h"
#include "fixtures/scripted_file_system.h"
#include "fixtures/volume_builder.h"
#include "fixtures/worker_log.h"
#include "session/session_harness.h"

namespace mt {
namespace {

using namespace fixtures;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class VerifyCopyTest : public SessionTest {
protected:
    VerifyCopyTest() {
        volume = BuildOmfiVolume(temp.path(), "Media",
                                 {{"A.omf", "Spot30", 1000},
                                  {"B.omf", "Spot30", (2u << 20) + 5},
                                  {"C.omf", "Spot30", 700}});
        volumes.push_back(volume.top);
        target = temp.Path("Delivery");
    }
    // Copies Spot30 into target, answering the question with readBack when given.
    void CopySpot30(std::optional<bool> readBack = std::nullopt) {
        session->SetSelection(ListId::Projects,
                              {*session->FindProjectRow(ListId::Projects, "Spot30")});
        session->SetConfirmer([readBack, this](CommandPlan& plan) {
            offered.push_back(plan.readBack);
            if (readBack) plan.readBack = *readBack;
            return true;
        });
        FakeChooser chooser{target, {}};
        ASSERT_EQ(session->CopyProject(chooser()), Outcome::Done);
        session->SetConfirmer({});
        ASSERT_THAT(hooks.messages, IsEmpty());
    }
    Outcome Verify(const std::string& folder) {
        Forget();
        FakeChooser chooser{folder, {}};
        return session->VerifyCopy(chooser());
    }
    // The lines of the last log block (Verify forgets the earlier ones).
    std::vector<std::string> LastBlock() const { return observer.lines; }
    std::vector<MhlGenerationFile> Generations() const {
        MhlHistory history(RealFileSystem(), target);
        std::string error;
        EXPECT_TRUE(history.Load(error)) << error;
        EXPECT_THAT(history.Problems(), IsEmpty());
        return history.Generations();
    }

    TestVolume volume;
    std::string target;
    std::vector<std::optional<bool>> offered;
};

TEST_F(VerifyCopyTest, AnUntouchedCopyIsVerifiedAndTheCheckRecorded) {
    OpenAndScan();
    CopySpot30();
    EXPECT_EQ(offered, std::vector<std::optional<bool>>{true}) << "the read-back, offered on";

    EXPECT_EQ(Verify(target), Outcome::Done);

    EXPECT_THAT(hooks.messages, IsEmpty());
    const auto block = LastBlock();
    for (const char* name : {"A.omf", "B.omf", "C.omf"}) {
        EXPECT_THAT(block, Contains("Verified " + target + "/" + name));
    }
    EXPECT_THAT(block, Contains("3 files as recorded"));
    const auto generations = Generations();
    ASSERT_EQ(generations.size(), 2u);
    const MhlGeneration& check = *generations[1].generation;
    ASSERT_EQ(check.files.size(), 3u);
    for (const MhlFileEntry& file : check.files) {
        ASSERT_EQ(file.hashes.size(), 1u) << file.path;
        EXPECT_EQ(file.hashes[0].action, HashAction::Verified) << file.path;
    }
    // The check's root hash is the copy's: the same files, the same bytes.
    ASSERT_FALSE(check.rootHashes.empty());
    ASSERT_FALSE(generations[0].generation->rootHashes.empty());
    EXPECT_EQ(check.rootHashes[0].content, generations[0].generation->rootHashes[0].content);
    EXPECT_EQ(check.rootHashes[0].structure, generations[0].generation->rootHashes[0].structure);
    if (auto xmllint = XmllintPath()) {
        const std::string file = target + "/ascmhl/" + generations[1].fileName;
        EXPECT_EQ(ValidateWithSchema(temp, *xmllint, MhlExamplePath("ASCMHL.xsd"), file).status, 0);
    }
}

// One byte changed after the copy, a file deleted and one added: each named, the check
// recorded with its failure, and the user told.
TEST_F(VerifyCopyTest, AChangedByteAMissingFileAndANewOneAreNamed) {
    OpenAndScan();
    CopySpot30();
    {
        std::fstream file(target + "/B.omf", std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(1 << 20);
        const char was = static_cast<char>(file.get());
        file.seekp(1 << 20);
        file.put(static_cast<char>(was ^ 1));
    }
    std::filesystem::remove(target + "/C.omf");
    WriteFileBytes(target + "/Notes.txt", "added later");

    EXPECT_EQ(Verify(target), Outcome::Done);

    const auto block = LastBlock();
    EXPECT_THAT(block, Contains("Verified " + target + "/A.omf"));
    std::vector<std::string> failures;
    for (const std::string& line : block) {
        if (line.rfind("Error", 0) == 0) failures.push_back(line);
    }
    ASSERT_EQ(failures.size(), 2u) << ::testing::PrintToString(block);
    EXPECT_EQ(failures[0].rfind("Error: Changed since it was recorded (xxh128 ", 0), 0u)
        << failures[0];
    EXPECT_THAT(failures[0], HasSubstr(", recorded "));
    EXPECT_THAT(failures[0], ::testing::EndsWith(") " + target + "/B.omf"));
    EXPECT_EQ(failures[1], "Error: Missing (recorded in generation 1) " + target + "/C.omf");
    EXPECT_THAT(block, Contains("New, not in the history " + target + "/Notes.txt"));
    EXPECT_THAT(block, Contains("1 file as recorded, 1 changed, 1 missing, 1 new"));
    EXPECT_EQ(hooks.messages,
              std::vector<std::string>{"The copy in " + target +
                                       " is not as its hash history records it: 1 file as "
                                       "recorded, 1 changed, 1 missing, 1 new. See the log tab."});

    const auto generations = Generations();
    ASSERT_EQ(generations.size(), 2u);
    std::map<std::string, HashAction> actions;
    for (const MhlFileEntry& file : generations[1].generation->files) {
        actions[file.path] = file.hashes.at(0).action.value();
    }
    EXPECT_EQ(actions, (std::map<std::string, HashAction>{{"A.omf", HashAction::Verified},
                                                          {"B.omf", HashAction::Failed},
                                                          {"Notes.txt", HashAction::Original}}));

    // The failed value never becomes the reference: the next check fails B again.
    EXPECT_EQ(Verify(target), Outcome::Done);
    EXPECT_THAT(LastBlock(),
                Contains(::testing::StartsWith("Error: Changed since it was recorded")));
}

// Copy Bin proves its copies the same way: each read back, the history written, a verify of
// it clean; a second bin copied into the same folder appends its generation.
TEST_F(VerifyCopyTest, CopyBinLeavesAHistoryThatVerifies) {
    OpenAndScan();
    const std::string first = temp.Path("First.avb"), second = temp.Path("Second.avb");
    WriteBin(first, {volume.mobIds[0]});
    WriteBin(second, {volume.mobIds[2]});
    session->SetConfirmer([this](CommandPlan& plan) {
        offered.push_back(plan.readBack);
        return true;
    });
    for (const std::string& bin : {first, second}) {
        ASSERT_EQ(session->AddBinFile(bin), Outcome::Done);
        session->SetSelection(ListId::Bins, {session->binRows().size() - 1});
        FakeChooser chooser{target, {}};
        ASSERT_EQ(session->CopyBin(chooser()), Outcome::Done);
    }
    session->SetConfirmer({});
    EXPECT_THAT(hooks.messages, IsEmpty());
    EXPECT_EQ(offered, (std::vector<std::optional<bool>>{true, true}));
    EXPECT_EQ(ListCopies(target), (std::vector<std::string>{"A.omf", "C.omf"}));
    ASSERT_EQ(Generations().size(), 2u);

    EXPECT_EQ(Verify(target), Outcome::Done);
    EXPECT_THAT(hooks.messages, IsEmpty());
    EXPECT_THAT(LastBlock(), Contains("2 files as recorded"));
}

TEST_F(VerifyCopyTest, AFolderWithoutHistoryIsRefusedAndLeftAsItIs) {
    OpenAndScan();
    MakeFolder(target);
    WriteFileBytes(target + "/A.omf", "not copied by us");

    EXPECT_EQ(Verify(target), Outcome::Done);

    EXPECT_EQ(hooks.messages,
              std::vector<std::string>{"There is no hash history in " + target +
                                       " to verify against: only a folder that a copy made "
                                       "has one."});
    EXPECT_EQ(ListFolder(target), std::vector<std::string>{"A.omf"});
}

// The read-back as the question offers it: on by default, off where the user (or the CLI's
// --no-verify) turned it off, and a copy without it opens no temporary to read it back.
TEST_F(VerifyCopyTest, TheQuestionOffersTheReadBackAndTheCopyDoesAsAnswered) {
    struct Case {
        const char* name;
        bool sessionDefault;
        std::optional<bool> answer;
        bool offered;
        bool readBack;
    };
    const Case cases[] = {
        {"as offered", true, std::nullopt, true, true},
        {"turned off in the question", true, false, true, false},
        {"off for the session, turned on", false, true, false, true},
        {"off for the session", false, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFileSystem fs(RealFileSystem());
        OpenAndScan(fs);
        session->SetReadBackCopies(c.sessionDefault);
        offered.clear();
        fs.SetScript(
            [](ScriptedFileSystem::Call&) -> std::optional<FileError> { return std::nullopt; });
        CopySpot30(c.answer);
        int readBacks = 0;
        for (const auto& call : fs.calls()) {
            if (call.op == "OpenRead" && call.path.rfind(target + "/.", 0) == 0) ++readBacks;
        }
        fs.SetScript({});
        EXPECT_EQ(offered, std::vector<std::optional<bool>>{c.offered});
        EXPECT_EQ(readBacks, c.readBack ? 3 : 0);
        EXPECT_EQ(ListCopies(target), (std::vector<std::string>{"A.omf", "B.omf", "C.omf"}));
        std::filesystem::remove_all(target);
    }
}

}  // namespace
}  // namespace mt
