// What a careful user relies on before, during and after a command that moves or copies:
// the question asked before anything moves (and a no that changes nothing), a stop that ends
// the command after the file at hand, and a log on disk that holds every file done, even
// when the command never reached its end.

#include <algorithm>
#include <filesystem>

#include <gmock/gmock.h>

#include "fixtures/media_files.h"
#include "fixtures/scripted_file_system.h"
#include "fixtures/tree_snapshot.h"
#include "fixtures/volume_builder.h"
#include "fixtures/worker_log.h"
#include "session/session_harness.h"

namespace mt {
namespace {

using namespace fixtures;
using ::testing::HasSubstr;

class CommandTrustTest : public SessionTest {
protected:
    CommandTrustTest() {
        volume = BuildOmfiVolume(temp.path(), "Media",
                                 {{"A.omf", "Spot30", 1000},
                                  {"B.omf", "Spot30", 3000},
                                  {"C.omf", "Trailer", 500},
                                  {"D.omf", "Spot30", 700, false, "Spot30_sifted", false}});
        volumes.push_back(volume.top);
        bin = temp.Path("Scene.avb");
        WriteBin(bin, {volume.mobIds[0], volume.mobIds[2]});
    }
    uint64_t Size(const std::string& path) const { return std::filesystem::file_size(path); }
    std::string LogFile() const {
        const auto files = ListFolder(temp.Path("logfiles"));
        return files.size() == 1 ? temp.Path("logfiles") + "/" + files[0] : std::string();
    }

    TestVolume volume;
    std::string bin;
};

struct PlanCase {
    const char* name;
    std::function<Outcome(Session&, FakeChooser&)> run;
    const char* command;
    // The question, with {target} for the target folder.
    const char* question;
    std::vector<std::pair<std::string, std::string>> files;  // media folder paths, from to
};

TEST_F(CommandTrustTest, EachCommandAsksWhatWillMoveAndANoChangesNothing) {
    const std::vector<PlanCase> cases = {
        {"sift volumes",
         [](Session& s, FakeChooser&) { return s.SiftVolumes(); },
         "Sift Volumes",
         "Sift 3 files ({size}) into a folder for each project in 1 media folder?",
         {{"A.omf", "Spot30_sifted/A.omf"},
          {"B.omf", "Spot30_sifted/B.omf"},
          {"C.omf", "Trailer_sifted/C.omf"}}},
        {"sift project",
         [](Session& s, FakeChooser&) {
             s.SetSelection(ListId::Projects, {*s.FindProjectRow(ListId::Projects, "Spot30")});
             return s.SiftProject();
         },
         "Sift Project",
         "Sift 2 files ({size}) of Spot30 into Spot30_sifted on 1 volume?",
         {{"A.omf", "Spot30_sifted/A.omf"}, {"B.omf", "Spot30_sifted/B.omf"}}},
        {"unsift project",
         [](Session& s, FakeChooser&) {
             s.SetSelection(ListId::SiftedProjects, {0});
             return s.UnsiftProject();
         },
         "Unsift Project",
         "Unsift 1 file ({size}) of Spot30[Spot30_sifted] back into their media folders on 1 "
         "volume?",
         {{"Spot30_sifted/D.omf", "D.omf"}}},
        {"copy project",
         [](Session& s, FakeChooser& chooser) {
             s.SetSelection(ListId::Projects, {*s.FindProjectRow(ListId::Projects, "Trailer")});
             return s.CopyProject(chooser());
         },
         "Copy Project",
         "Copy 1 file ({size}) of Trailer to {target}?",
         {{"C.omf", "{target}/C.omf"}}},
        {"copy bin",
         [this](Session& s, FakeChooser& chooser) {
             s.AddBinFile(bin);
             return s.CopyBin(chooser());
         },
         "Copy Bin",
         "Copy 2 files ({size}) that Scene.avb uses to {target}?",
         {{"A.omf", "{target}/A.omf"}, {"C.omf", "{target}/C.omf"}}},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenAndScan();
        const std::string target = temp.Path("Target");
        std::vector<CommandPlan> asked;
        session->SetConfirmer([&asked](const CommandPlan& plan) {
            asked.push_back(plan);
            return false;
        });
        FakeChooser chooser{target, {}};
        const auto before = SnapshotTree(volume.top);
        Forget();

        EXPECT_EQ(c.run(*session, chooser), Outcome::Cancelled);

        ASSERT_EQ(asked.size(), 1u);
        const CommandPlan& plan = asked[0];
        EXPECT_EQ(plan.command, c.command);
        auto fill = [&](std::string text) {
            if (auto at = text.find("{target}"); at != std::string::npos)
                text.replace(at, 8, target);
            return text;
        };
        std::vector<PlannedFile> expected;
        uint64_t bytes = 0;
        for (const auto& [from, to] : c.files) {
            const std::string source = volume.MediaPath(from);
            const std::string into = to.rfind("{target}", 0) == 0 ? fill(to) : volume.MediaPath(to);
            expected.push_back({source, into, Size(source)});
            bytes += Size(source);
        }
        ASSERT_EQ(plan.files.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(plan.files[i].source, expected[i].source);
            EXPECT_EQ(plan.files[i].target, expected[i].target);
            EXPECT_EQ(plan.files[i].bytes, expected[i].bytes);
        }
        EXPECT_EQ(plan.bytes, bytes);
        std::string question = fill(c.question);
        question.replace(question.find("{size}"), 6,
                         Worker::MegaString(static_cast<double>(bytes)));
        EXPECT_EQ(plan.question, question);
        // A no: nothing moved, copied, made or logged.
        EXPECT_EQ(SnapshotTree(volume.top), before);
        EXPECT_FALSE(PathExists(target));
        EXPECT_TRUE(observer.logged.empty());
        EXPECT_TRUE(hooks.messages.empty());
        EXPECT_FALSE(PathExists(temp.Path("logfiles")));
    }
}

TEST_F(CommandTrustTest, AYesGoesOnWithWhatItWasShown) {
    OpenAndScan();
    int asked = 0;
    session->SetConfirmer([&asked](const CommandPlan&) { return ++asked > 0; });
    session->SetSelection(ListId::Projects, {*session->FindProjectRow(ListId::Projects, "Spot30")});

    EXPECT_EQ(session->SiftProject(), Outcome::Done);

    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(PathExists(volume.MediaPath("Spot30_sifted/A.omf")));
    EXPECT_TRUE(PathExists(volume.MediaPath("Spot30_sifted/B.omf")));
}

// Stop during a sift: the file at hand is finished, the rest stay where they were, and the
// block says so; the next command is not stopped by it.
TEST_F(CommandTrustTest, StopEndsASiftAfterTheFileAtHand) {
    OpenAndScan();
    session->SetSelection(ListId::Projects, {*session->FindProjectRow(ListId::Projects, "Spot30")});
    const std::string a = volume.MediaPath("A.omf");
    // The user clicks Stop while the first file's line is shown.
    CurrentHooks().yield = [this, &a] {
        if (!PathExists(a)) session->Stop();
    };

    EXPECT_EQ(session->SiftProject(), Outcome::Done);

    CurrentHooks().yield = {};
    EXPECT_TRUE(PathExists(volume.MediaPath("Spot30_sifted/A.omf")));
    EXPECT_TRUE(PathExists(volume.MediaPath("B.omf")));
    ASSERT_EQ(observer.logged.size(), 1u);
    EXPECT_THAT(observer.logged[0], HasSubstr("\nMoved " + a + " to "));
    EXPECT_THAT(observer.logged[0], HasSubstr("\nStopped by the user; 1 file not moved\n"));
    EXPECT_TRUE(hooks.messages.empty()) << hooks.messages.front();
    EXPECT_FALSE(StopRequested());

    session->SetSelection(ListId::Projects,
                          {*session->FindProjectRow(ListId::Projects, "Trailer")});
    EXPECT_EQ(session->SiftProject(), Outcome::Done);
    EXPECT_TRUE(PathExists(volume.MediaPath("Trailer_sifted/C.omf")));
}

// Stop during the copy of a large file: the copy is abandoned, nothing of it is left at the
// target, and the files after it are not copied.
TEST_F(CommandTrustTest, StopAbandonsTheCopyInFlight) {
    const TestVolume big =
        BuildOmfiVolume(temp.path(), "Big", {{"L.omf", "Trailer", 5u << 20}, {"M.omf", "Trailer"}});
    volumes.push_back(big.top);
    OpenAndScan();
    session->SetSelection(ListId::Projects,
                          {*session->FindProjectRow(ListId::Projects, "Trailer")});
    const std::string target = temp.Path("Target");
    // The user clicks Stop while the large file is being copied (its progress yields
    // between its pieces, with the first file already there).
    CurrentHooks().yield = [this, &target] {
        if (PathExists(target) && ListCopies(target).size() > 1) session->Stop();
    };
    FakeChooser chooser{target, {}};
    const auto before = SnapshotTree(temp.path());

    EXPECT_EQ(session->CopyProject(chooser()), Outcome::Done);

    CurrentHooks().yield = {};
    // C.omf copied whole; nothing of L.omf under any name, hidden or not; M.omf not begun.
    EXPECT_EQ(ListCopies(target), std::vector<std::string>{"C.omf"});
    EXPECT_EQ(Checksum(target + "/C.omf"), Checksum(volume.MediaPath("C.omf")));
    auto after = SnapshotTree(temp.path());
    for (auto it = after.begin(); it != after.end();) {
        const bool ours = it->first.rfind("Target", 0) == 0 || it->first.rfind("logfiles", 0) == 0;
        it = ours ? after.erase(it) : std::next(it);
    }
    EXPECT_EQ(after, before);
    ASSERT_EQ(observer.logged.size(), 1u);
    EXPECT_THAT(observer.logged[0], HasSubstr("Stopped by the user during the copy; nothing of it "
                                              "is left at the target. " +
                                              big.MediaPath("L.omf")));
    // L.omf, abandoned, and M.omf, not begun.
    EXPECT_THAT(observer.logged[0], HasSubstr("\nStopped by the user; 2 files not copied\n"));
    EXPECT_TRUE(hooks.messages.empty());
}

// A kill in the middle of a sift: the log file on disk holds the header and every file moved
// before it, though the block never ended.
TEST_F(CommandTrustTest, TheLogFileHoldsEveryFileDoneBeforeAKill) {
    struct Killed {};
    ScriptedFileSystem fs(RealFileSystem());
    OpenAndScan(fs);
    session->SetSelection(ListId::Projects, {*session->FindProjectRow(ListId::Projects, "Spot30")});
    const std::string a = volume.MediaPath("A.omf");
    fs.SetScript([&a](ScriptedFileSystem::Call& call) -> std::optional<FileError> {
        // The second file's rename: the process dies there.
        if (call.op == "Rename" && call.path != a && call.path.find(".omf") != std::string::npos)
            throw Killed{};
        return std::nullopt;
    });

    session->SiftProject();

    fs.SetScript({});
    const std::string file = LogFile();
    ASSERT_FALSE(file.empty());
    const std::string text = ReadFileBytes(file).value_or("");
    EXPECT_THAT(text, HasSubstr(" Sift Project Spot30\n"));
    EXPECT_THAT(text, HasSubstr("Moved " + a + " to " + volume.MediaPath("Spot30_sifted/A.omf")));
    EXPECT_TRUE(PathExists(volume.MediaPath("B.omf")));
    EXPECT_EQ(session->LogFilePath(), file);
}

TEST_F(CommandTrustTest, TheLogFileIsMadeWithTheFirstBlockAndSaysWhereItIs) {
    OpenAndScan();
    EXPECT_THAT(session->LogFileText(), HasSubstr("Nothing has been logged"));
    EXPECT_THAT(session->LogFileText(), HasSubstr(temp.Path("logfiles")));
    session->SetSelection(ListId::Projects,
                          {*session->FindProjectRow(ListId::Projects, "Trailer")});

    session->SiftProject();

    const std::string file = LogFile();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(ReadFileBytes(file).value_or(""), session->log().Text());
    EXPECT_THAT(session->LogFileText(), HasSubstr(file));
    // Closing keeps the file it is in.
    const auto saved = session->SaveLog();
    ASSERT_TRUE(saved.saved);
    EXPECT_EQ(saved.saved->path, file);
    EXPECT_EQ(ListFolder(temp.Path("logfiles")).size(), 1u);
}

}  // namespace
}  // namespace mt
