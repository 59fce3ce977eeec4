// SIGINT and SIGTERM while mactarnwick-cli moves or copies: the command ends after the file at
// hand with its log block complete ("Stopped by the user; N files not moved"), a copy under way
// is abandoned with its temporary, no file is lost, and the program exits 130. The signal is
// sent when the output says a file was done: in this process at that very line, to the built
// program while it can get no further ahead than a small pipe holds.

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/cli_run.h"
#include "cli/stop_signals.h"
#include "fixtures/media_files.h"
#include "fixtures/media_ledger.h"
#include "fixtures/program_run.h"
#include "fixtures/temp_folder.h"
#include "fixtures/volume_builder.h"
#include "platform/hooks.h"

namespace mt {
namespace {

using namespace fixtures;
using namespace clitest;

bool SaysAFileWasDone(const std::string& line) {
    return line.rfind("log\tMoved ", 0) == 0 || line.rfind("log\tCopied ", 0) == 0;
}

// Standard output that raises a signal, once, when a line saying a file was done is flushed:
// a person pressing Ctrl-C as that line appears.
class SignallingOutput : public std::stringbuf {
public:
    explicit SignallingOutput(int signal) : signal_(signal) {}

protected:
    int sync() override {
        if (!raised_) {
            for (const std::string& line : SplitLines(str())) {
                if (SaysAFileWasDone(line)) {
                    raised_ = true;
                    std::raise(signal_);
                    break;
                }
            }
        }
        return 0;
    }

private:
    int signal_;
    bool raised_ = false;
};

// What a stopped run printed and left, checked the same way for every command.
struct StoppedRun {
    int status = -1;
    std::vector<std::string> lines;
    std::string err;
};

struct StopCase {
    const char* label;
    // "{top}" the volume, "{bin}" a bin using every file, "{target}" the copy target.
    std::vector<std::string> args;
    bool copies;
    bool siftedBefore;  // the files lie in their sifted folder when the command starts
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.label; }

const std::vector<StopCase>& StopCases() {
    static const std::vector<StopCase> cases = {
        {"SiftProject", {"sift-project", "Project0", "{top}"}, false, false},
        {"SiftVolume", {"sift-volume", "{top}"}, false, false},
        {"UnsiftProject", {"unsift-project", "Project0[Project0_sifted]", "{top}"}, false, true},
        {"CopyProject", {"copy-project", "Project0", "{target}", "{top}"}, true, false},
        {"CopyBin", {"copy-bin", "{bin}", "{target}", "{top}"}, true, false},
    };
    return cases;
}

// A volume of one project's files (every fourth with a sidecar) and a bin using them all.
class StopScene {
public:
    StopScene(int count, const std::string& prefix) : count_(count) {
        volume_ = BuildOmfiVolume(temp_.path(), "Vol", NumberedFiles(count, 1, 300, 4, prefix));
        std::vector<Bytes> names;
        for (const auto& file : volume_.files) names.push_back(file.name);
        WriteBinUsing(bin_, volume_, names);
    }

    // Runs the command to its end first when the case starts from sifted files.
    std::vector<std::string> Prepare(const StopCase& c) {
        if (c.siftedBefore) {
            EXPECT_EQ(Cli({"sift-project", "Project0", volume_.top}).status, 0);
        }
        ledger_.RecordTree(volume_.media);
        std::vector<std::string> args;
        for (std::string arg : c.args) {
            const std::map<std::string, std::string> places = {
                {"{top}", volume_.top}, {"{bin}", bin_}, {"{target}", target_}};
            auto found = places.find(arg);
            args.push_back(found == places.end() ? arg : found->second);
        }
        return args;
    }

    // The log says what was done and that the user stopped the rest; nothing is lost or
    // half made; at least one file was done and not all.
    void CheckStopped(const StopCase& c, const StoppedRun& run, int signal) {
        EXPECT_EQ(run.status, kStoppedStatus);
        EXPECT_EQ(run.err, std::string("mactarnwick-cli: stopped by ") +
                               (signal == SIGTERM ? "SIGTERM" : "SIGINT") + "\n");
        size_t done = 0, stoppedLines = 0, notDone = 0;
        std::vector<std::string> log;
        for (const auto& line : run.lines) {
            EXPECT_EQ(line.rfind("message\t", 0), std::string::npos) << line;
            if (line.rfind("log\t", 0) != 0) continue;
            log.push_back(line);
            if (SaysAFileWasDone(line)) ++done;
            const std::string stopped = "log\tStopped by the user; ";
            if (line.rfind(stopped, 0) == 0) {
                ++stoppedLines;
                notDone = std::stoul(line.substr(stopped.size()));
                const std::string verb = c.copies ? " not copied" : " not moved";
                EXPECT_EQ(line.substr(line.size() - verb.size()), verb) << line;
            }
        }
        EXPECT_EQ(stoppedLines, 1u) << ::testing::PrintToString(log);
        EXPECT_GE(done, 1u);
        EXPECT_EQ(done + notDone, static_cast<size_t>(count_));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().substr(log.back().size() - 5), " end ") << log.back();

        EXPECT_EQ(ledger_.CheckEachOnce({volume_.top}), std::vector<std::string>{});
        EXPECT_EQ(FindTemporaries({temp_.path()}), std::vector<std::string>{});
        if (c.copies) {
            EXPECT_EQ(ledger_.CheckCopies(target_), std::vector<std::string>{});
            EXPECT_EQ(MediaFilesIn(target_), done);
        } else {
            const std::string sifted = volume_.MediaPath("Project0_sifted");
            EXPECT_EQ(MediaFilesIn(c.siftedBefore ? volume_.media : sifted), done);
        }
    }

    const std::string& target() const { return target_; }

private:
    static size_t MediaFilesIn(const std::string& folder) {
        size_t count = 0;
        for (const auto& name : ListFolder(folder)) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".omf") == 0 && name[0] != '.')
                ++count;
        }
        return count;
    }

    int count_;
    TempFolder temp_;
    TestVolume volume_;
    std::string bin_ = temp_.Path("Edit.avb");
    std::string target_ = temp_.Path("Copy");
    MediaLedger ledger_;
};

class CliStopTest : public ::testing::TestWithParam<std::tuple<StopCase, int>> {};

TEST_P(CliStopTest, InThisProcessTheFileAtHandIsTheLast) {
    const auto& [c, signal] = GetParam();
    StopScene scene(12, "clip");
    const std::vector<std::string> args = scene.Prepare(c);
    SignallingOutput buffer(signal);
    std::ostream out(&buffer);
    std::ostringstream err;

    StoppedRun run;
    run.status = RunCli(args, out, err);
    run.lines = SplitLines(buffer.str());
    run.err = err.str();

    scene.CheckStopped(c, run, signal);
    // The signal came as the first file was reported: the next one was never started.
    size_t done = 0;
    for (const auto& line : run.lines) done += SaysAFileWasDone(line) ? 1 : 0;
    EXPECT_EQ(done, 1u);
}

INSTANTIATE_TEST_SUITE_P(Commands, CliStopTest,
                         ::testing::Combine(::testing::ValuesIn(StopCases()),
                                            ::testing::Values(SIGINT, SIGTERM)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).label) +
                                    (std::get<1>(test.param) == SIGINT ? "Sigint" : "Sigterm");
                         });

// A copy under way when the signal comes is abandoned: its temporary goes, the file is named
// in the log, and the files after it are counted as not copied.
TEST(CliStopCopyTest, ACopyUnderWayIsAbandonedWithItsTemporary) {
    TempFolder temp;
    const TestVolume volume = BuildOmfiVolume(
        temp.path(), "Vol", {{"a.omf", "P", 100}, {"big.omf", "P", 3 << 20}, {"c.omf", "P", 100}});
    const std::string target = temp.Path("Copy");
    std::ostringstream out, err;
    // During a copy the event loop gets a turn after each piece: the signal comes once the
    // first file is reported and the next one's temporary is there.
    const std::function<void()> saved = CurrentHooks().yield;
    bool raised = false;
    CurrentHooks().yield = [&] {
        if (!raised && out.str().find("\tCopied ") != std::string::npos &&
            !FindTemporaries({target}).empty()) {
            raised = true;
            std::raise(SIGINT);
        }
    };

    const int status = RunCli({"copy-project", "P", target, volume.top}, out, err);
    CurrentHooks().yield = saved;

    EXPECT_TRUE(raised);
    EXPECT_EQ(status, kStoppedStatus);
    EXPECT_EQ(ListCopies(target), std::vector<std::string>{"a.omf"});
    EXPECT_EQ(FindTemporaries({temp.path()}), std::vector<std::string>{});
    const auto log = Kind(CliRun{status, SplitLines(out.str()), err.str()}, "log");
    ASSERT_EQ(log.size(), 5u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[1].rfind("Copied " + volume.MediaPath("a.omf"), 0), 0u) << log[1];
    EXPECT_NE(log[2].find(volume.MediaPath("big.omf")), std::string::npos) << log[2];
    EXPECT_EQ(log[3], "Stopped by the user; 2 files not copied") << "big.omf and the one after";
}

// A signal before the command has asked to go on moves nothing at all.
TEST(CliStopBeforeTest, ASignalDuringTheScanMovesNothing) {
    TempFolder temp;
    const TestVolume volume = BuildOmfiVolume(temp.path(), "Vol", NumberedFiles(3, 1, 100));
    const auto before = ListFolder(volume.media);
    std::ostringstream out, err;
    const std::function<void()> saved = CurrentHooks().yield;
    bool raised = false;
    CurrentHooks().yield = [&raised] {
        if (!raised) {
            raised = true;
            std::raise(SIGTERM);
        }
    };

    const int status = RunCli({"sift-project", "Project0", volume.top}, out, err);
    CurrentHooks().yield = saved;

    EXPECT_TRUE(raised);
    EXPECT_EQ(status, kStoppedStatus);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "mactarnwick-cli: stopped by SIGTERM\n");
    EXPECT_EQ(ListFolder(volume.media), before);
}

#ifdef MT_CLI_PATH
class BuiltCliStopTest : public ::testing::TestWithParam<std::tuple<StopCase, int>> {};

// The built program, signalled from outside while it works through 300 files with long names:
// the pipe it writes to holds a few of its lines, so the signal always comes before its end.
TEST_P(BuiltCliStopTest, EndsAfterTheFileAtHandAndExits130) {
    const auto& [c, signal] = GetParam();
    StopScene scene(300, std::string(150, 'n'));
    const std::vector<std::string> args = scene.Prepare(c);

    RunningProgram program(MT_CLI_PATH, args);
    ASSERT_TRUE(program.started());
    bool sawADoneFile = false;
    while (auto line = program.ReadLine()) {
        if (SaysAFileWasDone(*line)) {
            sawADoneFile = true;
            break;
        }
    }
    ASSERT_TRUE(sawADoneFile);
    program.Signal(signal);
    const ProgramRun finished = program.Finish();

    scene.CheckStopped(c, {finished.status, TextLines(finished.out), finished.err}, signal);
}

INSTANTIATE_TEST_SUITE_P(Commands, BuiltCliStopTest,
                         ::testing::Values(std::make_tuple(StopCases()[0], SIGINT),
                                           std::make_tuple(StopCases()[1], SIGTERM),
                                           std::make_tuple(StopCases()[2], SIGTERM),
                                           std::make_tuple(StopCases()[3], SIGINT),
                                           std::make_tuple(StopCases()[4], SIGTERM)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).label) +
                                    (std::get<1>(test.param) == SIGINT ? "Sigint" : "Sigterm");
                         });
#endif

}  // namespace
}  // namespace mt
