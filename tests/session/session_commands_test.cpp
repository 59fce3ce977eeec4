// The commands of a Session on the selected rows: Sift Volumes, Sift, Copy and Unsift
// Project, Add Bin and Copy Bin; what each shows, what it leaves in the log, what it does on
// disk, and what a cancelled dialog or an empty selection does.

#include <algorithm>
#include <filesystem>

#include "fixtures/database_builders.h"
#include "fixtures/mac_metadata_builders.h"
#include "fixtures/media_files.h"
#include "fixtures/tree_snapshot.h"
#include "fixtures/volume_builder.h"
#include "fixtures/worker_log.h"
#include "session/session_harness.h"

namespace mt {
namespace {

using namespace fixtures;
namespace stdfs = std::filesystem;

// The first line of each block the observer heard, without its date stamp.
std::vector<std::string> Headers(const std::vector<std::string>& blocks) {
    // Takes each block only up to its first newline; a block with no newline has find return npos,
    // so substr keeps all of it. WithoutStamp then drops the date stamp, which leaves the leading
    // space the expected headers below start with.
    std::vector<std::string> out;
    for (const auto& block : blocks) out.push_back(WithoutStamp(block.substr(0, block.find('\n'))));
    return out;
}

// Searches every text the label has shown, not only the last one, so a match says the text
// appeared at some point but says nothing about when.
bool Shown(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Each test builds its volumes through Volume, then opens and scans a session over them, selects
// rows, runs one command and checks the log blocks, label texts, buttons and files on disk.
class SessionCommandTest : public SessionTest {
protected:
    // Every test here calls this before the session is opened. Tests that build a second volume
    // pass a later first mob id (10), so the ids of One and Two stay apart and a bin's id points
    // to one volume's file.
    TestVolume Volume(const std::string& name, const std::vector<MediaFileSpec>& files,
                      uint32_t firstMobId = 1) {
        TestVolume volume = BuildOmfiVolume(temp.path(), name, files, true, firstMobId);
        WriteFileBytes(volume.MediaPath("msmMMOB.mdb"), "index");
        // Registering the top folder is what puts the volume among those the session is opened
        // over.
        volumes.push_back(volume.top);
        return volume;
    }
    // A missing row is recorded as a failure that names the project, but row 0 is returned so the
    // test goes on instead of stopping.
    size_t Row(ListId list, const Bytes& name) {
        auto row = session->FindProjectRow(list, name);
        EXPECT_TRUE(row.has_value()) << name;
        return row.value_or(0);
    }
};

TEST_F(SessionCommandTest, SiftVolumesSiftsTheSelectedRowsInOrderThenRescans) {
    TestVolume one = Volume("One", {{"A.mxf", "Alpha"}});
    TestVolume two = Volume("Two", {{"B.mxf", "Beta"}});
    TestVolume three = Volume("Three", {{"C.mxf", "Gamma"}});
    OpenAndScan();
    // Rows 0 and 2 are One and Three; Two is left out and must stay unsifted.
    session->SetSelection(ListId::Volumes, {0, 2});
    // A project is selected as well, yet the log below holds volume blocks only.
    session->SetSelection(ListId::Projects, {0});

    EXPECT_EQ(session->SiftVolumes(), Outcome::Done);

    EXPECT_EQ(Headers(observer.logged),
              (std::vector<std::string>{" Sift Volume One", " Sift Volume Three"}));
    // The session's log is exactly the two blocks the observer heard, joined in the same order.
    EXPECT_EQ(session->log().Text(), observer.logged[0] + observer.logged[1]);
    EXPECT_TRUE(PathExists(one.MediaPath("Alpha_sifted/A.mxf")));
    EXPECT_TRUE(PathExists(two.MediaPath("B.mxf")));
    EXPECT_TRUE(PathExists(three.MediaPath("Gamma_sifted/C.mxf")));
    // The search for "Sifting Three" starts at "Sifting One", so this also checks that One was
    // sifted before Three.
    const auto sifting = std::find(label.texts.begin(), label.texts.end(), "Sifting One");
    ASSERT_NE(sifting, label.texts.end());
    EXPECT_TRUE(std::find(sifting, label.texts.end(), "Sifting Three") != label.texts.end());
    // "Ready", then the forced scan.
    EXPECT_EQ(std::vector<std::string>(label.texts.end() - 3, label.texts.end()),
              (std::vector<std::string>{"Ready", "Scanning Volumes", "Ready"}));
    // After the rescan nothing is selected in the project lists: Sift Volumes is on again and the
    // project buttons are off.
    const Buttons& buttons = session->buttons();
    EXPECT_TRUE(buttons.SiftButton);
    EXPECT_FALSE(buttons.CopyButton || buttons.MoveButton || buttons.UnsiftButton);
}

// A folder added by hand has no volume name, so the label shows "Sifting " with nothing after it,
// and the log names the folder by its canonical path.
TEST_F(SessionCommandTest, SiftingAnAddedFolderShowsNoName) {
    OpenAndScan();
    const std::string cuts = MakeFolder(temp.Path("Cuts"));
    WriteMediaFile(cuts + "/x.omf", "Promo", 100);
    session->AddFolders({cuts});
    // Clears what the opening scan and AddFolders produced, so only the sift's own output is
    // checked.
    Forget();

    session->SiftVolumes();

    EXPECT_TRUE(Shown(label.texts, "Sifting "));
    EXPECT_EQ(Headers(observer.logged),
              std::vector<std::string>{" Sift Folder " + stdfs::canonical(cuts).string()});
}

// With no volume selected, each command says what is missing and still ends on "Ready".
TEST_F(SessionCommandTest, NothingSelectedIsSaidAndEveryCommandStillEndsAsUsual) {
    Volume("One", {{"A.mxf", "Alpha"}});
    OpenAndScan();
    session->SetSelection(ListId::Volumes, {});

    // rescans says whether the command still runs its closing scan: the sift and unsift commands
    // do, the copy commands do not.
    struct Case {
        const char* name;
        std::function<Outcome()> run;
        const char* message;
        bool rescans;
    };
    FakeChooser chooser;
    chooser.answer = temp.Path("Target");
    const std::vector<Case> cases = {
        {"SiftVolumes", [&] { return session->SiftVolumes(); }, "No Volume selected", true},
        {"SiftProject", [&] { return session->SiftProject(); }, "No Project selected", true},
        {"CopyProject", [&] { return session->CopyProject(chooser()); }, "No Project selected",
         false},
        {"UnsiftProject", [&] { return session->UnsiftProject(); }, "No Project selected", true},
        {"CopyBin", [&] { return session->CopyBin(chooser()); }, "No Bin selected", false},
    };
    // Forget runs before every case, so a message or label text from an earlier case cannot
    // satisfy a later one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        EXPECT_EQ(c.run(), Outcome::Done);
        EXPECT_EQ(hooks.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(label.text, "Ready");
        EXPECT_EQ(Shown(label.texts, "Scanning Volumes"), c.rescans);
        EXPECT_TRUE(observer.logged.empty());
    }
    // The chooser answered each copy, yet with nothing selected no target folder was created.
    EXPECT_FALSE(PathExists(temp.Path("Target")));
}

// Selected as Gamma, Alpha, Beta, but sifted in row order Alpha, Beta, Gamma; Delta is not
// selected and stays where it was.
TEST_F(SessionCommandTest, SiftProjectSiftsTheSelectedProjectsTopToBottomThenRescans) {
    TestVolume volume = Volume(
        "One", {{"A.mxf", "Alpha"}, {"B.mxf", "Beta"}, {"C.mxf", "Gamma"}, {"D.mxf", "Delta"}});
    OpenAndScan();
    session->SetSelection(ListId::Projects,
                          {Row(ListId::Projects, "Gamma"), Row(ListId::Projects, "Alpha"),
                           Row(ListId::Projects, "Beta")});
    // Kept so the test can show that the rescan replaced the project objects instead of reusing
    // them.
    const ProjectPtr before = session->projectRows()[0].project;

    EXPECT_EQ(session->SiftProject(), Outcome::Done);

    EXPECT_EQ(Headers(observer.logged),
              (std::vector<std::string>{" Sift Project Alpha", " Sift Project Beta",
                                        " Sift Project Gamma"}));
    EXPECT_TRUE(Shown(label.texts, "Moving Alpha"));
    EXPECT_TRUE(Shown(label.texts, "Sift A.mxf"));
    EXPECT_TRUE(PathExists(volume.MediaPath("Gamma_sifted/C.mxf")));
    EXPECT_TRUE(PathExists(volume.MediaPath("D.mxf")));
    // The rescan made new projects; nothing is selected, so the buttons are off.
    EXPECT_NE(session->projectRows()[0].project, before);
    const Buttons& buttons = session->buttons();
    EXPECT_TRUE(buttons.SiftButton);
    EXPECT_FALSE(buttons.CopyButton || buttons.MoveButton || buttons.UnsiftButton);
    // The progress bar is hidden again once the command ends.
    EXPECT_FALSE(bar.visible);
}

// A folder named Alpha_sifted that holds a file of project Alpha is read as a sifted project.
TEST_F(SessionCommandTest, UnsiftProjectMovesTheFilesBack) {
    TestVolume volume = Volume("One", {{"B.mxf", "Beta"}});
    MakeFolder(volume.MediaPath("Alpha_sifted"));
    WriteMediaFile(volume.MediaPath("Alpha_sifted/A.omf"), "Alpha", 100);
    OpenAndScan();
    // The lookup is written in lower case, while the log below shows "Alpha[Alpha_sifted]", so
    // FindProjectRow finds the row regardless of case.
    session->SetSelection(ListId::SiftedProjects,
                          {Row(ListId::SiftedProjects, "alpha[alpha_sifted]")});
    EXPECT_TRUE(session->buttons().UnsiftButton);

    EXPECT_EQ(session->UnsiftProject(), Outcome::Done);

    EXPECT_EQ(Headers(observer.logged),
              std::vector<std::string>{" Unsift Project Alpha[Alpha_sifted]"});
    EXPECT_TRUE(Shown(label.texts, "Unsifting Alpha[Alpha_sifted]"));
    EXPECT_TRUE(PathExists(volume.MediaPath("A.omf")));
    EXPECT_FALSE(PathExists(volume.MediaPath("Alpha_sifted/A.omf")));
    // After the unsift and its rescan, no sifted project is left.
    EXPECT_TRUE(session->siftedProjectRows().empty());
}

// A copy leaves the source files where they are, so no rescan follows: the same project object
// stays in row 1 and stays selected.
TEST_F(SessionCommandTest, CopyProjectCopiesWithoutARescanAndKeepsTheSelection) {
    TestVolume volume = Volume("One", {{"A.mxf", "Alpha"}, {"B.mxf", "Beta"}});
    OpenAndScan();
    session->SetSelection(ListId::Projects, {Row(ListId::Projects, "Beta")});
    const ProjectPtr beta = session->projectRows()[1].project;
    FakeChooser chooser;
    chooser.answer = temp.Path("Delivery");

    EXPECT_EQ(session->CopyProject(chooser()), Outcome::Done);

    EXPECT_EQ(chooser.prompts,
              std::vector<std::string>{"Select Target Folder to copy project files to"});
    // The log names the target by its absolute path; when the target is a link, the next test
    // shows the canonical path instead.
    const std::string target = stdfs::absolute(temp.Path("Delivery")).string();
    EXPECT_EQ(Headers(observer.logged),
              std::vector<std::string>{" Copy Project Beta to " + target});
    EXPECT_EQ(ListCopies(target), std::vector<std::string>{"B.mxf"});
    // Equal checksums show that the copy has the same bytes as the source.
    EXPECT_EQ(Checksum(target + "/B.mxf"), Checksum(volume.MediaPath("B.mxf")));
    EXPECT_TRUE(Shown(label.texts, "Copying Beta"));
    EXPECT_FALSE(Shown(label.texts, "Scanning Volumes"));
    EXPECT_EQ(session->projectRows()[1].project, beta);
    EXPECT_TRUE(session->projectRows()[1].selected);
    // Off until a selection changes; Sift Volumes until the next scan.
    EXPECT_FALSE(session->buttons().CopyButton || session->buttons().MoveButton ||
                 session->buttons().SiftButton);
    // Selecting the row again turns Copy and Move back on; Sift Volumes stays off until
    // ScanVolumes runs.
    session->SetSelection(ListId::Projects, {1});
    EXPECT_TRUE(session->buttons().CopyButton && session->buttons().MoveButton);
    EXPECT_FALSE(session->buttons().SiftButton);
    session->ScanVolumes(true);
    EXPECT_TRUE(session->buttons().SiftButton);
}

// The chosen target is a symbolic link: the files land in the real folder, and the log names that
// folder's canonical path.
TEST_F(SessionCommandTest, ACopyTargetThatIsALinkTheUserChoseIsFollowed) {
    Volume("One", {{"A.mxf", "Alpha"}});
    OpenAndScan();
    const std::string real = MakeFolder(temp.Path("Real target"));
    stdfs::create_symlink(real, temp.Path("Target link"));
    session->SetSelection(ListId::Projects, {0});
    FakeChooser chooser;
    chooser.answer = temp.Path("Target link");

    session->CopyProject(chooser());

    EXPECT_EQ(ListCopies(real), std::vector<std::string>{"A.mxf"});
    EXPECT_EQ(Headers(observer.logged), std::vector<std::string>{" Copy Project Alpha to " +
                                                                 stdfs::canonical(real).string()});
    EXPECT_TRUE(hooks.messages.empty());
}

// The front end that prints the log as bytes (mactarnwick-cli) hears, with each block,
// the worker that made it: the block itself is decoded for display.
TEST_F(SessionCommandTest, EachLogBlockComesWithTheWorkerThatMadeIt) {
    // Volume Two starts its ids at 10, so its file gets an id of its own.
    Volume("One", {{"A.mxf", "Alpha"}, {"B.mxf", "\x83tude"}});  // Mac Roman "Étude"
    Volume("Two", {{"C.mxf", "Gamma"}}, 10);
    OpenAndScan();
    // Selected Étude first, yet blocks arrive in row order, Alpha then Étude, as blocksOf shows.
    session->SetSelection(ListId::Projects,
                          {Row(ListId::Projects, "\x83tude"), Row(ListId::Projects, "Alpha")});
    const ProjectPtr alpha = session->projectRows()[Row(ListId::Projects, "Alpha")].project;
    const ProjectPtr etude = session->projectRows()[Row(ListId::Projects, "\x83tude")].project;
    FakeChooser chooser;
    chooser.answer = temp.Path("Copies");

    session->CopyProject(chooser());

    // Each project is the Worker that produced its block, so blocksOf is compared by object
    // identity.
    EXPECT_EQ(observer.blocksOf, (std::vector<const Worker*>{alpha.get(), etude.get()}));
    ASSERT_EQ(observer.logged.size(), 2u);
    // The project's own log line keeps the name's raw Mac Roman byte; only what the observer hears
    // is decoded.
    EXPECT_EQ(WithoutStamp(etude->loglines.at(0)),
              " Copy Project \x83tude to " + stdfs::absolute(temp.Path("Copies")).string());
    // The observer's copy holds the same name as UTF-8, the two bytes C3 89 for É.
    EXPECT_EQ(Headers({observer.logged[1]}),
              std::vector<std::string>{" Copy Project \xc3\x89tude to " +
                                       stdfs::absolute(temp.Path("Copies")).string()});

    Forget();
    session->SiftVolumes();

    // A volume sift's blocks come from the folder worker of each volume row, one block per volume,
    // in row order.
    EXPECT_EQ(observer.blocksOf,
              (std::vector<const Worker*>{session->volumeRows()[0].folder.get(),
                                          session->volumeRows()[1].folder.get()}));
    EXPECT_EQ(observer.logged.size(), 2u);
}

// A front end that shows the log as it grows hears each line as the worker makes it, before
// its block ends, and the lines are those the blocks end with.
TEST_F(SessionCommandTest, EachLogLineIsHeardAsItIsMade) {
    // Alpha has two files and Étude has one, so Alpha's block has more lines than Étude's.
    Volume("One", {{"A.mxf", "Alpha"}, {"B.mxf", "Alpha"}, {"C.mxf", "\x83tude"}});
    OpenAndScan();
    session->SetSelection(ListId::Projects,
                          {Row(ListId::Projects, "Alpha"), Row(ListId::Projects, "\x83tude")});
    const ProjectPtr alpha = session->projectRows()[Row(ListId::Projects, "Alpha")].project;
    const ProjectPtr etude = session->projectRows()[Row(ListId::Projects, "\x83tude")].project;

    session->SiftProject();

    // The lines heard one by one must match the two projects' stored log lines, Alpha's first.
    std::vector<std::string> expected = alpha->loglines;
    expected.insert(expected.end(), etude->loglines.begin(), etude->loglines.end());
    EXPECT_EQ(observer.lines, expected);
    // linesAtBlockEnd counts the lines heard when each block ended: 4 when Alpha's block closed
    // and all of them when Étude's did, so each line arrived before its block ended.
    EXPECT_EQ(observer.linesAtBlockEnd,
              (std::vector<size_t>{alpha->loglines.size(), expected.size()}));
    // Header, a line per file moved, end.
    EXPECT_EQ(alpha->loglines.size(), 4u);
    // The first line after the header is a move line.
    EXPECT_TRUE(IsDoneLine(alpha->loglines[1])) << alpha->loglines[1];
    EXPECT_EQ(WithoutStamp(etude->loglines[0]), " Sift Project \x83tude");
}

// A chooser with no answer cancels. Each of the three dialogs then returns Cancelled and leaves
// the label, log, buttons, bin list and disk as they were.
TEST_F(SessionCommandTest, CancellingACopyDialogHasNoEffectAtAll) {
    Volume("One", {{"A.mxf", "Alpha"}});
    OpenAndScan();
    session->SetSelection(ListId::Projects, {0});
    // A bin is added first so that Copy Bin has a bin to work on and AddBin has a row count to
    // keep.
    const std::string bin = temp.Path("Edit.avb");
    WriteBin(bin, {MobId(1)});
    session->AddBinFile(bin);
    Forget();
    const Buttons buttons = session->buttons();
    const auto tree = SnapshotTree(temp.path());
    FakeChooser cancel;

    EXPECT_EQ(session->CopyProject(cancel()), Outcome::Cancelled);
    EXPECT_EQ(session->CopyBin(cancel()), Outcome::Cancelled);
    EXPECT_EQ(session->AddBin(cancel()), Outcome::Cancelled);

    // Each command asked exactly once, in the order called, with its own prompt.
    EXPECT_EQ(cancel.prompts,
              (std::vector<std::string>{"Select Target Folder to copy project files to",
                                        "Select Target Folder to copy bin files to",
                                        "Select Bin to add to list"}));
    EXPECT_TRUE(observer.events.empty());
    EXPECT_TRUE(label.texts.empty());
    EXPECT_TRUE(hooks.messages.empty());
    EXPECT_EQ(session->buttons(), buttons);
    EXPECT_EQ(session->binRows().size(), 1u);
    EXPECT_EQ(SnapshotTree(temp.path()), tree);
}

// The bin uses B.mxf on One and C.mxf on Two, but only One is selected, so only B is counted.
TEST_F(SessionCommandTest, AddBinMatchesTheBinAgainstTheSelectedVolumes) {
    TestVolume one = Volume("One", {{"A.mxf", "Alpha"}, {"B.mxf", "Alpha"}});
    TestVolume two = Volume("Two", {{"C.mxf", "Beta"}}, 10);
    OpenAndScan();
    session->SetSelection(ListId::Volumes, {0});
    const std::string bin = temp.Path("Scene 12.avb");
    WriteBin(bin, {one.mobIds[1], two.mobIds[0]});
    FakeChooser chooser;
    chooser.answer = bin;

    EXPECT_EQ(session->AddBin(chooser()), Outcome::Done);

    EXPECT_EQ(chooser.prompts, std::vector<std::string>{"Select Bin to add to list"});
    ASSERT_EQ(session->binRows().size(), 1u);
    const BinRow& row = session->binRows()[0];
    EXPECT_TRUE(row.selected);
    // Only the selected volume counts: one file of the two the bin uses.
    EXPECT_EQ(row.text, "Scene 12.avb - 1 Files " +
                            Worker::MegaString(stdfs::file_size(one.MediaPath("B.mxf"))));
    // Adding a bin produces exactly these events: the row is added, its text is set and the
    // buttons are updated, with no scan.
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"added Bins 0", "text Bins 0", "buttons"}));
    EXPECT_TRUE(session->buttons().CopyBinBtn);
    EXPECT_EQ(label.texts, std::vector<std::string>{"Ready"});
    // The progress bar was set once, to hidden.
    EXPECT_EQ(bar.visibility, std::vector<bool>{false});
}

// A bin is read without following links, so what the user picks or drops is resolved first:
// a link to a bin is then read as that bin.
TEST_F(SessionCommandTest, ABinThatIsALinkTheUserChoseIsFollowed) {
    // The bin reached through a link is matched like the real bin, and its file records the
    // canonical path of the real bin.
    TestVolume one = Volume("One", {{"A.mxf", "Alpha"}, {"B.mxf", "Alpha"}});
    OpenAndScan();
    const std::string real = MakeFolder(temp.Path("Bins")) + "/Scene 12.avb";
    WriteBin(real, {one.mobIds[1]});
    stdfs::create_symlink(real, temp.Path("Bin link"));
    FakeChooser chooser;
    chooser.answer = temp.Path("Bin link");

    // The two ways of adding a bin, chosen in a dialog or given as a path, both resolve the link.
    EXPECT_EQ(session->AddBin(chooser()), Outcome::Done);
    EXPECT_EQ(session->AddBinFile(temp.Path("Bin link")), Outcome::Done);

    ASSERT_EQ(session->binRows().size(), 2u);
    for (const BinRow& row : session->binRows()) {
        EXPECT_EQ(row.text, "Scene 12.avb - 1 Files " +
                                Worker::MegaString(stdfs::file_size(one.MediaPath("B.mxf"))));
        EXPECT_EQ(row.bin->file->ShellPath(), stdfs::canonical(real).string());
    }
}

TEST_F(SessionCommandTest, AddingABinRescansTheOtherSelectedBinsOnly) {
    TestVolume one = Volume("One", {{"A.mxf", "Alpha"}, {"B.mxf", "Alpha"}});
    // A fresh session that has read its volume list but not yet scanned it.
    session = nullptr;
    Open();
    session->BuildVolumeList();
    // Bins added before the first scan find nothing, and keep that after the scan.
    const std::string first = temp.Path("First.avb"), second = temp.Path("Second.avb");
    WriteBin(first, {one.mobIds[0]});
    WriteBin(second, {one.mobIds[1]});
    session->AddBinFile(first);
    session->AddBinFile(second);
    session->FirstScan();
    // A bin that matches nothing shows "-" where the size would be.
    EXPECT_EQ(session->binRows()[0].text, "First.avb - 0 Files -");
    EXPECT_EQ(session->binRows()[1].text, "Second.avb - 0 Files -");
    // Only the second bin is selected, so only it is matched again when a bin is added.
    session->SetSelection(ListId::Bins, {1});

    // The same file again is a row of its own.
    session->AddBinFile(first);

    const auto& rows = session->binRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "First.avb - 0 Files -");
    // The unselected first row keeps 0 files; the selected second row was rescanned and now finds
    // B.mxf.
    EXPECT_EQ(rows[1].text.rfind("Second.avb - 1 Files", 0), 0u);
    EXPECT_EQ(rows[2].text.rfind("First.avb - 1 Files", 0), 0u);
    // Adding the same file again gives a new bin object, not a second row over the old one.
    EXPECT_NE(rows[0].bin, rows[2].bin);
}

// The bin uses A and C, so B is left uncopied.
TEST_F(SessionCommandTest, CopyBinCopiesWhatTheSelectedBinsUse) {
    TestVolume one = Volume("One", {{"A.mxf", "Alpha"}, {"B.mxf", "Beta"}, {"C.mxf", "Gamma"}});
    OpenAndScan();
    const std::string bin = temp.Path("Cut.avb");
    WriteBin(bin, {one.mobIds[0], one.mobIds[2]});
    session->AddBinFile(bin);
    Forget();
    FakeChooser chooser;
    chooser.answer = temp.Path("Bin copy");

    EXPECT_EQ(session->CopyBin(chooser()), Outcome::Done);

    EXPECT_EQ(ListCopies(temp.Path("Bin copy")), (std::vector<std::string>{"A.mxf", "C.mxf"}));
    EXPECT_EQ(Headers(observer.logged), std::vector<std::string>{" Copy Bin Cut.avb"});
    EXPECT_TRUE(Shown(label.texts, "Copying Cut.avb"));
    EXPECT_EQ(label.text, "Ready");
    EXPECT_TRUE(hooks.messages.empty());
    // The copy also leaves the row counting the bin's 2 files.
    EXPECT_EQ(session->binRows()[0].text.rfind("Cut.avb - 2 Files", 0), 0u);
}

// Open alone is enough, since this test needs no scan.
TEST_F(SessionCommandTest, ABinDocumentIsAnAvbFileOrOfTypeATob) {
    Open();
    const std::string plain = temp.Path("notes.txt");
    WriteFileBytes(plain, "text");
    const std::string avb = temp.Path("Scene.AVB");
    WriteFileBytes(avb, "bin");
    const std::string typed = temp.Path("Scene without ending");
    WriteFileBytes(typed, "bin");
    WriteSidecar(typed, "ATob", "????");
    const std::string otherType = temp.Path("Picture");
    WriteFileBytes(otherType, "pict");
    WriteSidecar(otherType, "PICT", "ttxt");
    stdfs::create_symlink(avb, temp.Path("link"));

    EXPECT_FALSE(session->IsBinDocument(plain));
    // The ending counts in any case: ".AVB" in capitals passes.
    EXPECT_TRUE(session->IsBinDocument(avb));
    // With no ending, the type ATob in the sidecar makes the file a bin document.
    EXPECT_TRUE(session->IsBinDocument(typed));
    EXPECT_FALSE(session->IsBinDocument(otherType));
    // A link to a bin counts as a bin; a path that does not exist does not.
    EXPECT_TRUE(session->IsBinDocument(temp.Path("link")));
    EXPECT_FALSE(session->IsBinDocument(temp.Path("missing")));
}

}  // namespace
}  // namespace mt
