// The button rule and every other place that sets the command buttons: the start-up state,
// the end of a scan, the end of the first scan, the end of the commands, the bins.

#include "session/button_rule.h"

#include "fixtures/database_builders.h"
#include "fixtures/media_files.h"
#include "fixtures/volume_builder.h"
#include "session/session_harness.h"

namespace mt {
namespace {

using namespace fixtures;

// One row of the table: the four selection flags are given in the order projects, sifted projects,
// volumes, bins, as the cases show, and copyAndMove is checked against both CopyButton and
// MoveButton.
struct RuleCase {
    const char* name;
    Selections selections;
    bool copyAndMove, unsift, scan, copyBin;
};

class ButtonRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ButtonRuleTest, EachButtonFollowsItsList) {
    const RuleCase& c = GetParam();
    // Each case runs twice, with the untouched buttons first all false and then all true, so a
    // rule that wrote any of them with a fixed value fails one of the two passes.
    for (bool others : {false, true}) {
        Buttons before;
        before.SiftButton = others;
        before.AddFolderButton = others;
        before.TabPanel1 = others;
        // AddBinButton starts false in both passes, so the check below proves the rule turns it on
        // whatever the selection, even for the "Nothing" case.
        before.AddBinButton = false;

        Buttons after = EnableButtons(before, c.selections);

        EXPECT_EQ(after.CopyButton, c.copyAndMove);
        EXPECT_EQ(after.MoveButton, c.copyAndMove);
        EXPECT_EQ(after.UnsiftButton, c.unsift);
        EXPECT_EQ(after.ScanButton, c.scan);
        EXPECT_EQ(after.CopyBinBtn, c.copyBin);
        // AddBinButton is set by the rule for every selection, unlike the four selection-driven
        // buttons.
        EXPECT_TRUE(after.AddBinButton);
        // Never touched by the rule.
        EXPECT_EQ(after.SiftButton, others);
        EXPECT_EQ(after.AddFolderButton, others);
        EXPECT_EQ(after.TabPanel1, others);
    }
}

// The lambda turns each case's name into the test name's suffix, so a failure reads as, for
// example, the Volumes instance instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Selections, ButtonRuleTest,
    ::testing::Values(RuleCase{"Nothing", {}, false, false, false, false},
                      RuleCase{"Projects", {true, false, false, false}, true, false, false, false},
                      RuleCase{"Sifted", {false, true, false, false}, false, true, false, false},
                      RuleCase{"Volumes", {false, false, true, false}, false, false, true, false},
                      RuleCase{"Bins", {false, false, false, true}, false, false, false, true},
                      RuleCase{"All", {true, true, true, true}, true, true, true, true}),
    [](const auto& test) { return std::string(test.param.name); });

// One OMFI volume with two media files and a Gamma_sifted folder holding one file, so a scan
// yields ordinary projects and one sifted project.
class SessionButtonsTest : public SessionTest {
protected:
    void SetUp() override {
        volume = BuildOmfiVolume(temp.path(), "One", {{"A.mxf", "Alpha"}, {"B.mxf", "Beta"}});
        MakeFolder(volume.MediaPath("Gamma_sifted"));
        WriteMediaFile(volume.MediaPath("Gamma_sifted/G.omf"), "Gamma", 100);
        // The volume's top folder is registered before any test opens the session.
        volumes.push_back(volume.top);
    }
    TestVolume volume;
};

TEST_F(SessionButtonsTest, AtStartOnlyScanAndAddFolderAreEnabled) {
    Open();
    Buttons expected;
    // Before any scan, only Scan and Add Folder are on, and building the volume list leaves that
    // state as it is.
    expected.ScanButton = expected.AddFolderButton = true;
    expected.SiftButton = expected.CopyButton = expected.MoveButton = expected.UnsiftButton = false;
    expected.AddBinButton = expected.CopyBinBtn = expected.TabPanel1 = false;
    EXPECT_EQ(session->buttons(), expected);
    session->BuildVolumeList();
    EXPECT_EQ(session->buttons(), expected);
}

// FirstScan forces ScanButton, TabPanel1 and SiftButton on, although the rule with no volume
// selected would give ScanButton false; only the next evaluation corrects it.
TEST_F(SessionButtonsTest, TheFirstScanEnablesScanAndTheTabsWhateverTheRuleGave) {
    Open();
    session->BuildVolumeList();
    session->SetSelection(ListId::Volumes, {});

    session->FirstScan();

    EXPECT_TRUE(session->buttons().ScanButton);
    EXPECT_TRUE(session->buttons().TabPanel1);
    EXPECT_TRUE(session->buttons().SiftButton);
    // The next evaluation takes ScanButton back, as no volume is selected.
    session->SetSelection(ListId::Projects, {});
    EXPECT_FALSE(session->buttons().ScanButton);
    // Selecting a volume is no evaluation of its own.
    session->SetSelection(ListId::Volumes, {0});
    EXPECT_FALSE(session->buttons().ScanButton);
    // A bins selection is an evaluation, and it now sees volume 0 selected, so ScanButton comes
    // back.
    session->SetSelection(ListId::Bins, {});
    EXPECT_TRUE(session->buttons().ScanButton);
}

TEST_F(SessionButtonsTest, SelectionsOfTheListsDriveTheirButtons) {
    OpenAndScan();
    // The last row is picked so the copy buttons are shown to follow any selected project row, not
    // just the first.
    const size_t last = session->projectRows().size() - 1;

    session->SetSelection(ListId::Projects, {last});
    EXPECT_TRUE(session->buttons().CopyButton && session->buttons().MoveButton);
    EXPECT_FALSE(session->buttons().UnsiftButton);
    // The selection change must produce exactly one buttons notification and no other event.
    EXPECT_EQ(observer.events, std::vector<std::string>{"buttons"});

    session->SetSelection(ListId::SiftedProjects, {0});
    EXPECT_TRUE(session->buttons().UnsiftButton);

    session->SetSelection(ListId::Projects, {});
    session->SetSelection(ListId::SiftedProjects, {});
    EXPECT_FALSE(session->buttons().CopyButton || session->buttons().MoveButton ||
                 session->buttons().UnsiftButton);
    // With every list cleared, Add Bin stays on, Copy Bin is off for want of a bin, and Sift keeps
    // the state the scan gave it.
    EXPECT_TRUE(session->buttons().AddBinButton);
    EXPECT_FALSE(session->buttons().CopyBinBtn);
    EXPECT_TRUE(session->buttons().SiftButton);
}

TEST_F(SessionButtonsTest, TheCommandsTurnTheFourButtonsOffAndOnlyAScanBringsSiftBack) {
    OpenAndScan();
    session->SetSelection(ListId::Projects, {0});
    FakeChooser chooser;
    chooser.answer = temp.Path("Copies");

    // The chooser supplies the Copies folder as the copy's target.
    session->CopyProject(chooser());
    EXPECT_FALSE(session->buttons().SiftButton || session->buttons().CopyButton ||
                 session->buttons().MoveButton || session->buttons().UnsiftButton);

    // Bins enable Copy Bin and leave the rest.
    const std::string bin = temp.Path("Edit.avb");
    WriteBin(bin, {volume.mobIds[0]});
    // Adding a bin file evaluates the rule with a bin selected, which turns Copy Bin on but does
    // not restore Sift.
    session->AddBinFile(bin);
    EXPECT_TRUE(session->buttons().CopyBinBtn);
    EXPECT_FALSE(session->buttons().SiftButton);
    session->SetSelection(ListId::Bins, {});
    EXPECT_FALSE(session->buttons().CopyBinBtn);

    // Only a scan turns Sift back on after a command has turned it off.
    session->ScanVolumes(true);
    EXPECT_TRUE(session->buttons().SiftButton);
}

}  // namespace
}  // namespace mt
