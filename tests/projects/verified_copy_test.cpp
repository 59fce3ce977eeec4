// Copies proven byte for byte: every file hashed as it is copied and read back from the target
// before it gets its name, and the target's hash history, which the schemas accept and whose
// every hash xxhsum reproduces; a copy whose bytes changed on the way is never named.

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "ascmhl/mhl_examples.h"
#include "ascmhl/mhl_history.h"
#include "fixtures/fake_window.h"
#include "fixtures/media_files.h"
#include "fixtures/scripted_file_system.h"
#include "fixtures/volume_builder.h"
#include "fixtures/worker_log.h"
#include "mediafolder/tarnwicker.h"
#include "projects/bin_class.h"
#include "projects/project.h"

namespace mt {
namespace {

using namespace fixtures;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class VerifiedCopyTest : public ::testing::Test {
protected:
    VerifiedCopyTest() {
        volume = BuildOmfiVolume(temp.path(), "Media",
                                 {{"A.omf", "Spot30", 3000}, {"B.omf", "Spot30", (3u << 20) + 7}});
    }
    ProjectPtr Spot30(FileSystem& fs) {
        folder = std::make_shared<Tarnwicker>(FolderItem::Volume(volume.top, fs), false);
        folder->ReadDatabase();
        auto project = std::make_shared<Project>("Spot30");
        project->AddMediaFiles(folder->GetFilesForProject("Spot30"));
        return project;
    }
    // The history's files, by name.
    std::vector<std::string> HistoryFiles(const std::string& target) const {
        return ListFolder(target + "/ascmhl");
    }

    TempFolder temp;
    TestVolume volume;
    std::shared_ptr<Tarnwicker> folder;
    HookRecorder hooks;
};

TEST_F(VerifiedCopyTest, ACopyCarriesAHistoryThatTheSchemasAcceptAndXxhsumReproduces) {
    const std::string target = temp.Path("Delivery");
    ProjectPtr project = Spot30(RealFileSystem());

    project->CopyProject(FolderItem::OnItsVolume(target, RealFileSystem()));

    EXPECT_THAT(FailureLines(project->loglines), IsEmpty());
    EXPECT_TRUE(hooks.messages.empty());
    for (const char* name : {"A.omf", "B.omf"}) {
        EXPECT_EQ(Checksum(target + "/" + name), Checksum(volume.MediaPath(name))) << name;
    }
    const std::vector<std::string> files = HistoryFiles(target);
    ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(files);
    EXPECT_EQ(files[1], "ascmhl_chain.xml");
    EXPECT_EQ(files[0].rfind("0001_Delivery_", 0), 0u) << files[0];

    MhlHistory history(RealFileSystem(), target);
    std::string error;
    ASSERT_TRUE(history.Load(error)) << error;
    EXPECT_THAT(history.Problems(), IsEmpty());
    ASSERT_EQ(history.Generations().size(), 1u);
    const MhlGeneration& generation = *history.Generations()[0].generation;
    EXPECT_EQ(generation.process, MhlProcess::Transfer);
    ASSERT_EQ(generation.files.size(), 2u);
    ASSERT_FALSE(generation.rootHashes.empty());
    for (const MhlFileEntry& file : generation.files) {
        SCOPED_TRACE(file.path);
        ASSERT_EQ(file.hashes.size(), 1u);
        EXPECT_EQ(file.hashes[0].algorithm, HashAlgorithm::Xxh128);
        EXPECT_EQ(file.hashes[0].action, HashAction::Original);
        EXPECT_EQ(file.size, std::filesystem::file_size(target + "/" + file.path));
        if (std::ifstream("/usr/bin/xxhsum").good()) {
            const ProgramRun run = RunProgram("/usr/bin/xxhsum", {"-H2", target + "/" + file.path});
            EXPECT_EQ(run.out.substr(0, run.out.find(' ')), file.hashes[0].value);
        }
    }

    if (auto xmllint = XmllintPath()) {
        EXPECT_EQ(ValidateWithSchema(temp, *xmllint, MhlExamplePath("ASCMHL.xsd"),
                                     target + "/ascmhl/" + files[0])
                      .status,
                  0);
        EXPECT_EQ(ValidateWithSchema(temp, *xmllint, MhlExamplePath("ASCMHLDirectory.xsd"),
                                     target + "/ascmhl/ascmhl_chain.xml")
                      .status,
                  0);
    }
}

// A second copy into the same folder (a bin's files, one of them there already) appends
// generation 0002 and leaves 0001 as it was.
TEST_F(VerifiedCopyTest, ASecondCopyAppendsAGeneration) {
    const std::string target = temp.Path("Delivery");
    Spot30(RealFileSystem())->CopyProject(FolderItem::OnItsVolume(target, RealFileSystem()));
    const std::string first = target + "/ascmhl/" + HistoryFiles(target)[0];
    const auto firstBytes = ReadFileBytes(first);
    const TestVolume more =
        BuildOmfiVolume(temp.path(), "More", {{"C.omf", "Promo", 500}}, true, 50);
    Tarnwicker other(FolderItem::Volume(more.top, RealFileSystem()), false);
    other.ReadDatabase();
    Project promo("Promo");
    promo.AddMediaFiles(other.GetFilesForProject("Promo"));

    promo.CopyProject(FolderItem::OnItsVolume(target, RealFileSystem()));

    const std::vector<std::string> files = HistoryFiles(target);
    ASSERT_EQ(files.size(), 3u) << ::testing::PrintToString(files);
    EXPECT_EQ(files[1].rfind("0002_Delivery_", 0), 0u) << files[1];
    EXPECT_EQ(ReadFileBytes(first), firstBytes);
    MhlHistory history(RealFileSystem(), target);
    std::string error;
    ASSERT_TRUE(history.Load(error)) << error;
    EXPECT_THAT(history.Problems(), IsEmpty());
    EXPECT_EQ(history.Chain().size(), 2u);
}

// A byte of the copy changed between its write and its read-back (a bad cable, a failing
// disk): the file is reported by name, nothing is left under its name or hidden, and the
// other file is copied.
TEST_F(VerifiedCopyTest, ACopyThatReadsBackOtherwiseIsNeverNamed) {
    const std::string target = temp.Path("Delivery");
    ScriptedFileSystem fs(RealFileSystem());
    ProjectPtr project = Spot30(fs);
    const std::string b = volume.MediaPath("B.omf");
    fs.SetScript([&target](ScriptedFileSystem::Call& call) -> std::optional<FileError> {
        // The read-back of B's temporary: one byte turned on the disk just before it.
        const std::string hidden = target + "/.";
        if (call.op == "OpenRead" && call.path.rfind(hidden, 0) == 0 &&
            call.path.find("B.omf") != std::string::npos) {
            std::fstream file(call.path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(1 << 20);
            file.put('\x5a');
        }
        return std::nullopt;
    });

    project->CopyProject(FolderItem::OnItsVolume(target, fs));

    fs.SetScript({});
    EXPECT_EQ(ListFolder(target), (std::vector<std::string>{"A.omf", "ascmhl"}));
    const std::vector<std::string> failures = FailureLines(project->loglines);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], HasSubstr("differs from the source"));
    EXPECT_THAT(failures[0], HasSubstr(b));
    EXPECT_EQ(hooks.messages, std::vector<std::string>{"There were some errors. See the log tab."});
    // Only the file that got its name is in the history.
    MhlHistory history(RealFileSystem(), target);
    std::string error;
    ASSERT_TRUE(history.Load(error)) << error;
    ASSERT_EQ(history.Generations().size(), 1u);
    ASSERT_EQ(history.Generations()[0].generation->files.size(), 1u);
    EXPECT_EQ(history.Generations()[0].generation->files[0].path, "A.omf");
}

// Without verification a copy is hashed but not read back: the history is written all the
// same.
TEST_F(VerifiedCopyTest, AnUnverifiedCopyIsNotReadBack) {
    const std::string target = temp.Path("Delivery");
    ScriptedFileSystem fs(RealFileSystem());
    ProjectPtr project = Spot30(fs);
    fs.SetScript(
        [](ScriptedFileSystem::Call&) -> std::optional<FileError> { return std::nullopt; });

    project->CopyProject(FolderItem::OnItsVolume(target, fs), /*verify=*/false);

    EXPECT_EQ(
        fs.CountCalls("OpenRead", target + "/A.omf") + fs.CountCalls("OpenRead", target + "/B.omf"),
        2)
        << "only to read the copies' dates for the history";
    int readBacks = 0;
    for (const auto& call : fs.calls()) {
        if (call.op == "OpenRead" && call.path.rfind(target + "/.", 0) == 0) ++readBacks;
    }
    EXPECT_EQ(readBacks, 0);
    EXPECT_EQ(ListFolder(target), (std::vector<std::string>{"A.omf", "B.omf", "ascmhl"}));
    EXPECT_EQ(HistoryFiles(target).size(), 2u);
}

}  // namespace
}  // namespace mt
