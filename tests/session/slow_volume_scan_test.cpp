// A scan of a volume where every file-system call is slow, as on a network share, keeps the
// window live: the event loop turns after a few calls at most, and the status line names the
// folder being read and its files so far, renewed as the scan's clock moves.

#include <chrono>
#include <regex>
#include <thread>

#include "fixtures/scripted_file_system.h"
#include "fixtures/volume_builder.h"
#include "session/session_harness.h"

namespace mt {
namespace {

using namespace fixtures;

// What each call costs on the slow volume: it sleeps a little (its thread waits, as on a
// share) and moves the scan's clock on by 1/12 of a tick (1.4 ms), so that the status line's
// renewals can be followed on that clock.
constexpr double kTicksPerCall = 1.0 / 12;
constexpr auto kSleepPerCall = std::chrono::microseconds(100);

class SlowVolumeScanTest : public SessionTest {
protected:
    // Every call of slow sleeps and moves ticks on; each is counted since the last yield.
    void MakeSlow(ScriptedFileSystem& slow) {
        slow.SetScript([this](ScriptedFileSystem::Call&) -> std::optional<FileError> {
            std::this_thread::sleep_for(kSleepPerCall);
            ticks.Advance(kTicksPerCall);
            ++callsSinceYield;
            return std::nullopt;
        });
    }

    FakeTicks ticks;
    int callsSinceYield = 0;
};

struct SlowScanCase {
    const char* name;
    fixtures::Database database;
    int files;
    int sifted;  // files in a "_sifted" folder of their project
};

TEST_F(SlowVolumeScanTest, TheEventLoopTurnsEveryFewCallsAndTheStatusCountsTheFiles) {
    const std::vector<SlowScanCase> cases = {
        {"NoDatabase", Database::None, 300, 40},
        {"Database", Database::BigEndian, 300, 40},
    };
    for (const SlowScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MediaFileSpec> files = NumberedFiles(c.files, 3, 64);
        for (int i = 0; i < c.sifted; ++i) {
            files[i].folder = files[i].project + "_sifted";
            files[i].listed = false;
        }
        const TestVolume volume =
            BuildVolume(temp.path(), c.name, {{.files = files, .database = c.database}});
        volumes = {volume.top};
        ScriptedFileSystem slow(RealFileSystem());
        OpenAndScan(slow);
        MakeSlow(slow);

        // The window's yield: counts its turns and the calls between two of them.
        int turns = 0;
        int mostCallsBetweenTurns = 0;
        std::vector<std::pair<double, std::string>> statusAt;  // when each status was set
        CurrentHooks().yield = [&] {
            ++turns;
            mostCallsBetweenTurns = std::max(mostCallsBetweenTurns, callsSinceYield);
            callsSinceYield = 0;
            if (statusAt.empty() || statusAt.back().second != label.text) {
                statusAt.push_back({ticks.now(), label.text});
            }
        };
        const double start = ticks.now();
        ASSERT_EQ(session->ScanVolumes(true), Outcome::Done);
        const double end = ticks.now();
        CurrentHooks().yield = nullptr;
        const int calls = slow.CountCalls("Stat") + slow.CountCalls("List") +
                          slow.CountCalls("OpenRead") + slow.CountCalls("Read") +
                          slow.CountCalls("ListAttributes") + slow.CountCalls("GetAttribute");
        ASSERT_GT(calls, c.files);

        // The event loop turns every few calls: within 50 ms on a share of 4 ms a call.
        EXPECT_LE(mostCallsBetweenTurns, 12);
        EXPECT_GE(turns, c.files);

        // The status line names the folder and how many of its files are in; it is renewed
        // at least every half second (30 ticks) of the scan's clock, and its count only rises.
        const std::regex scanning("Scanning " + std::string(c.name) + ": ([0-9]+) files?");
        size_t lastCount = 0;
        double lastChange = start;
        int reports = 0;
        for (const auto& [at, text] : statusAt) {
            std::smatch match;
            if (!std::regex_match(text, match, scanning)) continue;
            const size_t count = std::stoul(match[1]);
            EXPECT_GE(count, lastCount) << text;
            EXPECT_LE(at - lastChange, 30.0) << text;
            lastCount = count;
            lastChange = at;
            ++reports;
        }
        EXPECT_GE(reports, static_cast<int>((end - start) / 30));
        EXPECT_GT(lastCount, 0u);
        EXPECT_LE(lastCount, static_cast<size_t>(c.files));
        EXPECT_EQ(label.text, kReadyText);
        EXPECT_EQ(session->fileRows().size(), static_cast<size_t>(c.files));
    }
}

}  // namespace
}  // namespace mt
