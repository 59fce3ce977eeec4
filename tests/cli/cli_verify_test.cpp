// mactarnwick-cli's verified copies: a copy carries its hash history, verify checks a folder
// against it and exits 0 only when every recorded file is as recorded, and --no-verify
// leaves out the read-back but not the history.

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "cli/cli_run.h"
#include "fixtures/media_files.h"
#include "fixtures/temp_folder.h"
#include "fixtures/volume_builder.h"

namespace mt {
namespace {

using namespace fixtures;
using namespace clitest;
using ::testing::Contains;
using ::testing::HasSubstr;

class CliVerifyTest : public ::testing::Test {
protected:
    CliVerifyTest() {
        volume = BuildOmfiVolume(temp.path(), "Media",
                                 {{"A.omf", "Spot30", 2000}, {"B.omf", "Spot30", 5000}});
        // The target folder is not created here: copy-project makes it, and each pass removes it
        // first.
        target = temp.Path("Delivery");
    }
    TempFolder temp;
    TestVolume volume;
    std::string target;
};

TEST_F(CliVerifyTest, VerifyExitsZeroOnlyWhileEveryRecordedFileIsAsRecorded) {
    // The same checks run after a read-back copy and after a --no-verify copy, so both kinds of
    // copy must leave history that verify can use.
    for (const bool readBack : {true, false}) {
        SCOPED_TRACE(readBack ? "verified copy" : "--no-verify");
        // This clears what the previous pass copied and altered, so each pass starts without a
        // target folder.
        std::filesystem::remove_all(target);
        std::vector<std::string> args = {"copy-project", "Spot30", target, volume.top};
        if (!readBack) args.insert(args.begin(), "--no-verify");
        ASSERT_EQ(Cli(args).status, 0);
        ASSERT_EQ(ListFolder(target + "/ascmhl").size(), 2u) << "a generation and the chain";

        const CliRun good = Cli({"verify", target});
        EXPECT_EQ(good.status, 0) << good.err;
        EXPECT_THAT(Kind(good, "log"), Contains("Verified " + target + "/A.omf"));
        // A clean verify prints no message lines, only log lines.
        EXPECT_THAT(Kind(good, "message"), ::testing::IsEmpty());

        {
            // Opening with in|out keeps the file's length, because out alone would truncate it.
            // Only the byte at offset 1000 changes.
            std::fstream file(target + "/A.omf", std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(1000);
            // Closing the stream at the end of the block flushes the changed byte before verify
            // reads the file.
            file.put('\x7f');
        }
        const CliRun bad = Cli({"verify", target});
        // Status 1 means a mismatch, unlike the 2 for bad usage in the test below.
        EXPECT_EQ(bad.status, 1);
        EXPECT_THAT(
            Kind(bad, "log"),
            Contains(::testing::AllOf(::testing::StartsWith("Error: Changed since it was recorded"),
                                      ::testing::EndsWith(" " + target + "/A.omf"))));
        ASSERT_EQ(Kind(bad, "message").size(), 1u);
        EXPECT_THAT(Kind(bad, "message")[0], HasSubstr("See the log lines above."));
        // The copy left two entries, and the good and bad verify runs add one each.
        EXPECT_EQ(ListFolder(target + "/ascmhl").size(), 4u) << "each check recorded";
    }
}

TEST_F(CliVerifyTest, AFolderThatIsNotThereIsBadUsage) {
    const CliRun run = Cli({"verify", temp.Path("nowhere")});
    // A missing folder is a usage error with status 2, not a failed check.
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("no folder"));
}

}  // namespace
}  // namespace mt
