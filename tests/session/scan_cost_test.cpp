// What a scan costs: it asks the disk about each file once, and every scan asks again.

#include <filesystem>

#include "fixtures/media_files.h"
#include "fixtures/scripted_file_system.h"
#include "fixtures/volume_builder.h"
#include "session/session_harness.h"

namespace mt {
namespace {

using namespace fixtures;

class SessionScanCostTest : public SessionTest {};

TEST_F(SessionScanCostTest, AScanAsksAboutEachFileOnce) {
    TestVolume volume =
        BuildOmfiVolume(temp.path(), "One", {{"A.mxf", "Alpha"}, {"B.mxf", "Beta"}});
    volumes.push_back(volume.top);
    ScriptedFileSystem disk(RealFileSystem());
    Open(disk);
    session->BuildVolumeList();
    disk.SetScript({});

    session->FirstScan();

    // The database read, the volume's status line, the project rows and the file rows all
    // want A.mxf's existence, size and date.
    EXPECT_EQ(disk.CountCalls("Stat", volume.MediaPath("A.mxf")), 1);
    EXPECT_EQ(session->fileRows().size(), 2u);

    // The next scan sees what changed since.
    std::filesystem::remove(volume.MediaPath("A.mxf"));
    session->ScanVolumes(true);
    EXPECT_EQ(disk.CountCalls("Stat", volume.MediaPath("A.mxf")), 2);
    EXPECT_TRUE(session->fileRows()[0].italic);
}

}  // namespace
}  // namespace mt
