// What an interrupted batch leaves, and what the next run makes of it: a process killed at
// any rename of a sift, an unsift or a copy (a test double stops the batch there, as a kill
// would, with nothing after it run), what killed copies leave in a target, another process
// working in the same media folder, and a copy target that goes away during the batch. After
// the next run every file lies once, whole, with its sidecar beside it.

#include <sys/file.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures/worker_log.h"

#include "fixtures/fake_window.h"
#include "fixtures/media_files.h"
#include "fixtures/media_ledger.h"
#include "fixtures/scripted_file_system.h"
#include "fixtures/temp_folder.h"
#include "fixtures/volume_builder.h"
#include "projects/volume_scan.h"

namespace mt {
namespace {

namespace fs = std::filesystem;
using fixtures::ScriptedFileSystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Thrown by the test double where a kill would stop the process.
struct Killed {};

// The lines of a log block between its header and its end.
std::vector<std::string> ErrorLines(const std::vector<std::string>& log) {
    return fixtures::FailureLines(log);
}

// A volume of one project, most of its files with a sidecar, and a second project beside it.
struct Scene {
    Scene()
        : volume(fixtures::BuildVolume(temp.path(), "Media",
                                       {{.files = {
                                             {"S01.omf", "Spot30", 2000, true},
                                             {"S02.omf", "Spot30", 3000, false},
                                             {"S03.omf", "Spot30", 700000, true},
                                             {"S04.omf", "Spot30", 1500, true},
                                             {"P01.omf", "Promo", 1200, true},
                                         }}})) {
        ledger.RecordTree(volume.media);
    }

    fixtures::TempFolder temp;
    fixtures::TestVolume volume;
    std::string target = temp.Path("Target");
    fixtures::MediaLedger ledger;
};

// The volume scanned as the window scans it, through fs.
struct Catalogue {
    Catalogue(const std::string& top, FileSystem& fs) {
        folders.push_back(std::make_shared<Tarnwicker>(FolderItem::Volume(top, fs), false));
        lists = BuildProjects(ReadVolumeCatalogues(folders, true, nullptr), folders, nullptr);
    }
    ProjectPtr Find(const Bytes& name) const {
        for (const auto* list : {&lists.projects, &lists.siftedProjects}) {
            for (const auto& project : *list) {
                if (project->projectname == name) return project;
            }
        }
        return nullptr;
    }
    std::vector<TarnwickerPtr> folders;
    ProjectLists lists;
};

// A file system on which the process is killed before the kth call of op (counted from
// the moment it is armed): the call, and everything after it, never runs.
class Killing : public ScriptedFileSystem {
public:
    Killing() : ScriptedFileSystem(RealFileSystem()) {}
    void KillBefore(const std::string& op, int k) {
        SetScript([op, k](const Call& call) -> std::optional<FileError> {
            if (call.op == op && call.nth == k) throw Killed{};
            return std::nullopt;
        });
    }
};

// Runs act until it is killed or ends; true when it ended on its own.
bool RunsToItsEnd(const std::function<void()>& act) {
    try {
        act();
        return true;
    } catch (const Killed&) {
        return false;
    }
}

class InterruptionTest : public ::testing::Test {
protected:
    fixtures::HookRecorder hooks;  // the batches' message boxes go nowhere
};

// Sift and unsift are killed before each of their renames in turn; a scan and the same command
// again then finish the work.
TEST_F(InterruptionTest, AKilledSiftOrUnsiftIsFinishedByTheNextRun) {
    struct Command {
        const char* name;
        bool unsift;
    };
    for (const Command command : {Command{"sift", false}, Command{"unsift", true}}) {
        for (int k = 1;; ++k) {
            SCOPED_TRACE(std::string(command.name) + " killed before rename " + std::to_string(k));
            Scene scene;
            if (command.unsift)
                Catalogue(scene.volume.top, RealFileSystem()).Find("Spot30")->SiftProject();
            const Bytes project = command.unsift ? "Spot30[Spot30_sifted]" : "Spot30";
            auto run = [&](FileSystem& fs) {
                ProjectPtr found = Catalogue(scene.volume.top, fs).Find(project);
                if (!found) return;  // all of it went on the first run
                command.unsift ? found->UnsiftProject() : found->SiftProject();
            };

            Killing killing;
            killing.KillBefore("Rename", k);
            const bool ended = RunsToItsEnd([&] { run(killing); });
            run(RealFileSystem());  // the next run: its scan heals, then it does the rest

            EXPECT_THAT(scene.ledger.CheckEachOnce({scene.volume.top}), IsEmpty());
            const std::string sifted = scene.volume.media + "/Spot30_sifted";
            for (const char* name : {"S01.omf", "S02.omf", "S03.omf", "S04.omf"}) {
                const std::string where =
                    (command.unsift ? scene.volume.media : sifted) + "/" + name;
                EXPECT_TRUE(fixtures::PathExists(where)) << where;
            }
            EXPECT_TRUE(fixtures::PathExists(scene.volume.media + "/P01.omf"));
            if (ended) break;  // k passed the last rename
        }
    }
}

// A copy killed at any rename or any write of its data; the next copy into the same folder
// finishes it, taking a sidecar that the killed one placed as placed.
TEST_F(InterruptionTest, AKilledCopyIsFinishedByTheNextCopy) {
    for (const char* op : {"Rename", "Write"}) {
        for (int k = 1;; ++k) {
            SCOPED_TRACE(std::string("copy killed before ") + op + " " + std::to_string(k));
            Scene scene;
            Killing killing;
            ProjectPtr spot = Catalogue(scene.volume.top, killing).Find("Spot30");
            killing.KillBefore(op, k);
            const bool ended = RunsToItsEnd(
                [&] { spot->CopyProject(FolderItem::OnItsVolume(scene.target, killing)); });

            // What the killed copy finished is there; the next copy says so of each (it never
            // replaces a file) and does the rest.
            std::set<std::string> finished;
            for (const std::string& name : fixtures::ListCopies(scene.target)) {
                if (name[0] != '.') finished.insert(scene.volume.PathOf(Bytes(name)));
            }
            ProjectPtr again = Catalogue(scene.volume.top, RealFileSystem()).Find("Spot30");
            again->CopyProject(FolderItem::OnItsVolume(scene.target, RealFileSystem()));
            for (const std::string& line : ErrorLines(again->loglines)) {
                const std::string prefix = "File exists already on destination ";
                ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
                EXPECT_TRUE(finished.count(line.substr(prefix.size())))
                    << "a leftover of the killed copy's own is in no copy's way: " << line;
            }
            EXPECT_THAT(scene.ledger.Without({"P01.omf"}).CheckCopies(scene.target), IsEmpty());
            EXPECT_EQ(fixtures::ListCopies(scene.target).size(), 7u) << "4 files, 3 sidecars";
            EXPECT_THAT(fixtures::FindTemporaries({scene.temp.path()}), IsEmpty());
            EXPECT_THAT(scene.ledger.CheckEachOnce({scene.volume.top}), IsEmpty());
            if (ended) break;
        }
    }
}

// What killed copies left in a target goes at the start of the next copy into it; a
// temporary that a copy still running holds stays, and so does everything else.
TEST_F(InterruptionTest, TheNextCopyClearsOnlyWhatKilledCopiesLeft) {
    Scene scene;
    fixtures::MakeFolder(scene.target);
    const std::vector<std::string> left = {
        scene.target + "/.S01.omf.mactarnwick-4711-0.part",               // an earlier version's
        scene.target + "/.S02.omf.mactarnwick-0123456789abcdef.part",     // this version's
        scene.target + "/.._S01.omf.mactarnwick-fedcba9876543210.part"};  // a sidecar's
    for (const auto& path : left) fixtures::WriteFileBytes(path, "half a copy");
    const std::string held = scene.target + "/.X.omf.mactarnwick-00000000000000aa.part";
    FileError error;
    auto running = RealFileSystem().CreateTemporary(held, &error);
    ASSERT_TRUE(running);
    const std::string notOurs = scene.target + "/.notes.part";
    fixtures::WriteFileBytes(notOurs, "an editor's");

    Catalogue(scene.volume.top, RealFileSystem())
        .Find("Spot30")
        ->CopyProject(FolderItem::OnItsVolume(scene.target, RealFileSystem()));

    for (const auto& path : left) EXPECT_FALSE(fixtures::PathExists(path)) << path;
    EXPECT_TRUE(fixtures::PathExists(held)) << "a running copy's temporary is not taken";
    EXPECT_EQ(fixtures::ReadFileBytes(notOurs), "an editor's");
    EXPECT_THAT(scene.ledger.Without({"P01.omf"}).CheckCopies(scene.target, {held, notOurs}),
                IsEmpty());
}

// Another process sifting, unsifting or copying in a media folder (a hold on the folder, which
// that process's end would let go of) keeps a sift out of it entirely; copies share it.
TEST_F(InterruptionTest, AnotherProcessInTheMediaFolderKeepsASiftOut) {
    Scene scene;
    for (const bool otherMoves : {true, false}) {
        SCOPED_TRACE(otherMoves ? "the other process moves files there" : "it copies from there");
        FileError error;
        auto other = RealFileSystem().HoldFolder(scene.volume.media, otherMoves, &error);
        ASSERT_TRUE(other);
        hooks.messages.clear();
        Catalogue catalogue(scene.volume.top, RealFileSystem());
        ProjectPtr spot = catalogue.Find("Spot30");
        spot->SiftProject();

        EXPECT_THAT(scene.ledger.CheckEachOnce({scene.volume.top}), IsEmpty());
        EXPECT_FALSE(fixtures::PathExists(scene.volume.media + "/Spot30_sifted/S01.omf"));
        ASSERT_EQ(hooks.messages.size(), 1u);
        EXPECT_THAT(hooks.messages[0],
                    AllOf(HasSubstr("Another program"), HasSubstr(scene.volume.media)));
        // Each file it left is named, and why.
        for (const char* name : {"S01.omf", "S02.omf", "S03.omf", "S04.omf"}) {
            EXPECT_THAT(spot->loglines,
                        Contains("Error 104: File in use. (Held by another program, at " +
                                 scene.volume.media + ") " + scene.volume.PathOf(Bytes(name))));
        }

        // A copy only reads: it goes on beside another copy, not beside a sift.
        hooks.messages.clear();
        const std::string target = scene.temp.Path(otherMoves ? "CopyA" : "CopyB");
        catalogue.Find("Promo")->CopyProject(FolderItem::OnItsVolume(target, RealFileSystem()));
        EXPECT_EQ(fixtures::PathExists(target + "/P01.omf"), !otherMoves);
        EXPECT_EQ(hooks.messages.empty(), !otherMoves);
    }
}

// The target drive goes away during a copy: the copy stops, names each file it did not copy,
// and writes nothing anywhere else (no folder of the same path made again).
TEST_F(InterruptionTest, ACopyWhoseTargetGoesAwayStopsThere) {
    Scene scene;
    ScriptedFileSystem fs(RealFileSystem());
    ProjectPtr spot = Catalogue(scene.volume.top, fs).Find("Spot30");
    const std::string unplugged = scene.temp.Path("Unplugged");
    fs.SetScript([&](const ScriptedFileSystem::Call& call) -> std::optional<FileError> {
        // The drive goes as the second file's turn comes.
        if (call.op == "OpenRead" && call.path == scene.volume.PathOf(Bytes("S02.omf"))) {
            fs::rename(scene.target, unplugged);
        }
        return std::nullopt;
    });

    spot->CopyProject(FolderItem::OnItsVolume(scene.target, fs));

    EXPECT_FALSE(fixtures::PathExists(scene.target)) << "nothing made where the drive was";
    EXPECT_TRUE(fixtures::PathExists(unplugged + "/S01.omf"));
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_THAT(hooks.messages[0], AllOf(HasSubstr("is gone"), HasSubstr(scene.target)));
    for (const char* name : {"S03.omf", "S04.omf"}) {
        EXPECT_THAT(
            spot->loglines,
            Contains("Error 100: Destination does not exist. (The target folder is gone, at " +
                     scene.target + ") " + scene.volume.PathOf(Bytes(name))));
    }
    EXPECT_THAT(scene.ledger.CheckEachOnce({scene.volume.top}), IsEmpty());
}

}  // namespace
}  // namespace mt
