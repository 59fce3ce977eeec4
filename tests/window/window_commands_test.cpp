// The commands of the tabs, clicked in the window over generated volumes: Sift Project then
// Unsift Project, Copy Project cancelled and accepted, Sift Volumes over two selected volumes,
// Add Folder, and bins added by the dialog and by dragging onto the Bins list, then copied.

#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "fixtures/mac_metadata_builders.h"
#include "fixtures/media_files.h"
#include "fixtures/volume_builder.h"
#include "fixtures/worker_log.h"
#include "window/window_fixtures.h"

using namespace mt;
using namespace mt::fixtures;

namespace {

// The first line of each log block, without its date stamp.
QStringList Headers(const QString& log) {
    // A line opens a block when it is the first non-empty line of the log or the line before it
    // ended with " end "; for a log of a Sift block followed by an Unsift block this yields two
    // headers. Empty lines are skipped, so a blank line between blocks neither adds a header nor
    // resets the flag.
    QStringList headers;
    bool blockStarts = true;
    for (const QString& line : log.split('\n', Qt::SkipEmptyParts)) {
        // With the date stamp removed, the header keeps its leading space, which is why the
        // expected headers read " Sift Project Spot30".
        if (blockStarts) headers << QString::fromStdString(WithoutStamp(line.toStdString()));
        // The flag is set after the line is read, so it decides whether the next line is a header.
        blockStarts = line.endsWith(" end ");
    }
    return headers;
}

bool Exists(const std::string& path) { return PathExists(path); }

// A drag of files as a file manager makes it, entered, moved and dropped on a widget.
struct Drag {
    // Each flag records whether the target accepted that event; dropped stays false when the enter
    // or the move was refused.
    bool entered = false, moved = false, dropped = false;
};
// All three events share one QMimeData of file URLs and one point, and are sent straight to the
// target in the order a real drag delivers them.
Drag DragFiles(QWidget* target, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // The centre is in the target's own coordinates, which fits because the events go to the
    // target directly, not through the window.
    const QPoint at = target->rect().center();
    Drag drag;
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    drag.entered = enter.isAccepted();
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    drag.moved = move.isAccepted();
    // The drop is sent only after an accepted enter and move, as a real drag ends without a drop
    // once the target refuses it.
    if (drag.entered && drag.moved) {
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        drag.dropped = drop.isAccepted();
    }
    return drag;
}

}  // namespace

class WindowCommandsTest : public QObject {
    Q_OBJECT

private:
    // The builder results are kept so the tests can reach each volume's media folder and the paths
    // of its clips.
    struct Volumes {
        TestVolume one, two, three;
    };
    // One holds Spot30 (V1 and A1) and Trailer, Two holds Gamma, Three holds Delta, with ids
    // starting at 1, 100 and 200. The order set in harness.volumes is the row order of Volumelist,
    // so rows 0 and 2 are One and Three.
    static Volumes ThreeVolumes(WindowHarness& harness) {
        Volumes v;
        v.one = BuildVolume(harness.temp.path(), "One",
                            {{.files = {Clip("Spot30 V1.omf", "Spot30", 3000),
                                        Clip("Spot30 A1.omf", "Spot30", 1000),
                                        Clip("Trailer V1.omf", "Trailer", 2000)},
                              .firstMobId = 1}});
        v.two = BuildVolume(harness.temp.path(), "Two",
                            {{.files = {Clip("Gamma V1.omf", "Gamma", 1500)}, .firstMobId = 100}});
        v.three =
            BuildVolume(harness.temp.path(), "Three",
                        {{.files = {Clip("Delta V1.omf", "Delta", 1200)}, .firstMobId = 200}});
        harness.volumes = {v.one.top, v.two.top, v.three.top};
        return v;
    }

private slots:
    void siftProjectThenUnsiftProject() {
        WindowHarness harness;
        Volumes v = ThreeVolumes(harness);
        QVERIFY(harness.OpenAndScan());
        const int spot = harness.RowStartingWith("ProjectList", "Spot30 - ");
        QVERIFY(spot >= 0);
        harness.Select("ProjectList", {spot});
        QVERIFY(harness.Button("MoveButton")->isEnabled());

        // No confirmation is queued here, and the checks below show the files moved, so the
        // harness's default answer lets the sift go ahead.
        harness.Click("MoveButton");

        // Both Spot30 clips go into Spot30_sifted inside the volume's media folder; Trailer,
        // another project, stays where it was.
        QVERIFY(Exists(v.one.media + "/Spot30_sifted/Spot30 V1.omf"));
        QVERIFY(Exists(v.one.media + "/Spot30_sifted/Spot30 A1.omf"));
        QVERIFY(!Exists(v.one.PathOf("Spot30 V1.omf")));
        QVERIFY(Exists(v.one.PathOf("Trailer V1.omf")));
        QCOMPARE(Headers(harness.Log()), QStringList({" Sift Project Spot30"}));
        QVERIFY(harness.Log().endsWith(" end \n"));
        // The rescan rebuilt both lists: the sifted project is listed with its folder.
        const int sifted =
            harness.RowStartingWith("SiftedProjectList", "Spot30[Spot30_sifted] - 2 Files ");
        QVERIFY2(sifted >= 0, qPrintable(harness.Texts("SiftedProjectList").join(" | ")));
        // After the rescan nothing is selected in ProjectList, so only Sift, which works on
        // volumes, stays enabled.
        QVERIFY(harness.Selected("ProjectList").empty());
        QCOMPARE(harness.Status(), QString("Ready"));
        QVERIFY(!harness.Button("MoveButton")->isEnabled());
        QVERIFY(!harness.Button("CopyButton")->isEnabled());
        QVERIFY(!harness.Button("UnsiftButton")->isEnabled());
        QVERIFY(harness.Button("SiftButton")->isEnabled());

        // Unsift is run on the sifted row found above; it should bring both clips back and remove
        // the row.
        harness.Select("SiftedProjectList", {sifted});
        harness.Click("UnsiftButton");

        QVERIFY(Exists(v.one.PathOf("Spot30 V1.omf")));
        QVERIFY(Exists(v.one.PathOf("Spot30 A1.omf")));
        QVERIFY(!Exists(v.one.media + "/Spot30_sifted/Spot30 V1.omf"));
        // Two blocks, one after the other, no empty line between them.
        QCOMPARE(Headers(harness.Log()),
                 QStringList({" Sift Project Spot30", " Unsift Project Spot30[Spot30_sifted]"}));
        // No "\n\n" anywhere shows the second block starts right after the first one's end line.
        QVERIFY(!harness.Log().contains("\n\n"));
        // The text the harness reads and the session's log book must match character for
        // character.
        QCOMPARE(harness.Log(), QString::fromStdString(harness.window->session().log().Text()));
        QCOMPARE(harness.RowStartingWith("SiftedProjectList", "Spot30[Spot30_sifted] - 2"), -1);
        QVERIFY(harness.RowStartingWith("ProjectList", "Spot30 - 2 Files ") >= 0);
        QVERIFY(harness.boxes.shown.empty());
    }

    void copyProjectCancelledThenAccepted() {
        WindowHarness harness;
        Volumes v = ThreeVolumes(harness);
        QVERIFY(harness.OpenAndScan());
        const int trailer = harness.RowStartingWith("ProjectList", "Trailer - ");
        harness.Select("ProjectList", {trailer});
        const QString statusBefore = harness.Status();

        // A nullopt answer is a cancelled folder dialog; the checks after it expect no log, no
        // message box and unchanged status and buttons.
        harness.dialogs.answers = {std::nullopt};
        harness.Click("CopyButton");
        QCOMPARE(harness.dialogs.asked.size(), size_t(1));
        QCOMPARE(harness.dialogs.asked[0].kind, std::string("folder"));
        QCOMPARE(harness.dialogs.asked[0].prompt,
                 std::string("Select Target Folder to copy project files to"));
        // The dialog must be parented to the window itself.
        QCOMPARE(harness.dialogs.asked[0].parent, static_cast<QWidget*>(harness.window.get()));
        QVERIFY(harness.Log().isEmpty());
        QVERIFY(harness.boxes.shown.empty());
        QCOMPARE(harness.Status(), statusBefore);
        QVERIFY(harness.Button("CopyButton")->isEnabled());
        QVERIFY(harness.Button("SiftButton")->isEnabled());

        const std::string target = MakeFolder(harness.temp.Path("Target"));
        harness.dialogs.answers = {target};
        harness.Click("CopyButton");
        QVERIFY(Exists(target + "/Trailer V1.omf"));
        // Unlike a sift, a copy leaves the source file in its media folder, and copies only the
        // selected project's files.
        QVERIFY(Exists(v.one.PathOf("Trailer V1.omf")));
        QVERIFY(!Exists(target + "/Spot30 V1.omf"));
        QCOMPARE(Headers(harness.Log()).size(), 1);
        QVERIFY(Headers(harness.Log())[0].startsWith(" Copy Project Trailer"));
        // No rescan: the selection stays, the four buttons wait for the next change.
        QCOMPARE(harness.Selected("ProjectList"), std::vector<int>({trailer}));
        QCOMPARE(harness.Status(), QString("Ready"));
        for (const char* name : {"CopyButton", "MoveButton", "UnsiftButton", "SiftButton"})
            QVERIFY2(!harness.Button(name)->isEnabled(), name);
    }

    // The window asks before anything moves, with the command on the affirmative button; a no
    // moves nothing and logs nothing.
    void siftProjectAskedFirstAndDeclined() {
        WindowHarness harness;
        Volumes v = ThreeVolumes(harness);
        QVERIFY(harness.OpenAndScan());
        harness.Select("ProjectList", {harness.RowStartingWith("ProjectList", "Spot30 - ")});

        // A false confirmation answers the question with no.
        harness.dialogs.confirmations = {false};
        harness.Click("MoveButton");

        QCOMPARE(harness.dialogs.questions.size(), size_t(1));
        QCOMPARE(harness.dialogs.questions[0].command, std::string("Sift Project"));
        // The question names the file count, the summed size of both Spot30 clips formatted by
        // Worker::MegaString, the target folder and the volume count; with two clips on volume One
        // it reads "Sift 2 files (...) of Spot30 into Spot30_sifted on 1 volume?".
        QCOMPARE(harness.dialogs.questions[0].question,
                 "Sift 2 files (" +
                     Worker::MegaString(static_cast<double>(
                         std::filesystem::file_size(v.one.PathOf("Spot30 V1.omf")) +
                         std::filesystem::file_size(v.one.PathOf("Spot30 A1.omf")))) +
                     ") of Spot30 into Spot30_sifted on 1 volume?");
        QVERIFY(Exists(v.one.PathOf("Spot30 V1.omf")));
        QVERIFY(harness.Log().isEmpty());
        QVERIFY(harness.boxes.shown.empty());
        // Declining ends the command before it starts, so Stop is disabled again.
        QVERIFY(!harness.Button("StopButton")->isEnabled());
    }

    // Stop is there only while a command runs; a click on it (or Escape) ends the command
    // after the file at hand.
    void stopButtonAndEscapeEndACommand() {
        // The same scenario runs twice, each time with a fresh harness: once stopped by a mouse
        // click, once by Escape.
        for (const bool escape : {false, true}) {
            WindowHarness harness;
            Volumes v = ThreeVolumes(harness);
            QVERIFY(harness.OpenAndScan());
            harness.Select("ProjectList", {harness.RowStartingWith("ProjectList", "Spot30 - ")});
            QPushButton* stop = harness.Button("StopButton");
            QVERIFY(stop);
            QVERIFY(!stop->isEnabled());
            QCOMPARE(stop->text(), QString("Stop"));
            bool enabledWhileAsked = false;
            // Recording Stop's state inside the question shows Stop is already enabled while the
            // confirmation is shown.
            harness.dialogs.whileAsking = [&] { enabledWhileAsked = stop->isEnabled(); };
            // The user presses Stop (or Escape) in a turn of the event loop after the first
            // file has moved.
            const std::string first = v.one.PathOf("Spot30 V1.omf");
            // The previous yield hook is kept so the replacement can chain to it and it can be
            // restored after the click.
            const std::function<void()> yield = CurrentHooks().yield;
            bool pressed = false;
            CurrentHooks().yield = [&] {
                if (yield) yield();
                // The press happens once only, and only on the first yield after Spot30 V1 has
                // left its place, so exactly one file has moved when Stop arrives.
                if (pressed || Exists(first)) return;
                pressed = true;
                if (escape) {
                    QTest::keyClick(harness.window.get(), Qt::Key_Escape);
                } else {
                    QTest::mouseClick(stop, Qt::LeftButton);
                }
            };

            harness.Click("MoveButton");

            CurrentHooks().yield = yield;
            QVERIFY(enabledWhileAsked);
            QVERIFY(!stop->isEnabled());
            // The first clip moved and A1 stayed, matching the log line "1 file not moved".
            QVERIFY(!Exists(first));
            QVERIFY(Exists(v.one.PathOf("Spot30 A1.omf")));
            QVERIFY2(harness.Log().contains("Stopped by the user; 1 file not moved\n"),
                     qPrintable(harness.Log()));
        }
    }

    // File > Show Log File says where the log is kept, once there is one.
    void showLogFileSaysWhereTheLogIs() {
        WindowHarness harness;
        ThreeVolumes(harness);
        QVERIFY(harness.OpenAndScan());
        // With an empty log there is no file yet, and the message box says nothing has been
        // logged.
        harness.window->ShowLogFile();
        QCOMPARE(harness.boxes.shown.size(), size_t(1));
        QVERIFY(QString::fromStdString(harness.boxes.shown[0]).contains("Nothing has been logged"));

        harness.Select("ProjectList", {harness.RowStartingWith("ProjectList", "Trailer - ")});
        // Move on Trailer runs a sift, accepted by default, which writes a block and so creates
        // the log file.
        harness.Click("MoveButton");
        harness.window->ShowLogFile();

        const std::string path = harness.window->session().LogFilePath();
        QVERIFY(!path.empty());
        QCOMPARE(harness.boxes.shown.size(), size_t(2));
        QVERIFY(
            QString::fromStdString(harness.boxes.shown[1]).contains(QString::fromStdString(path)));
        // value_or("") turns a missing file into an empty string, so the comparison fails instead
        // of dereferencing nothing.
        QCOMPARE(QString::fromStdString(ReadFileBytes(path).value_or("")), harness.Log());
    }

    // The question before a copy offers the read-back (on), a sift's does not; File > Verify
    // Copy... checks the copy against its history, and names a file changed since.
    void copyOffersTheReadBackAndVerifyCopyChecksIt() {
        WindowHarness harness;
        Volumes v = ThreeVolumes(harness);
        QVERIFY(harness.OpenAndScan());
        harness.Select("ProjectList", {harness.RowStartingWith("ProjectList", "Trailer - ")});
        const std::string target = harness.temp.Path("Delivery");
        harness.dialogs.answers = {target};
        harness.Click("CopyButton");
        QCOMPARE(harness.dialogs.questions.size(), size_t(1));
        // readBack holds true when the question offers the read-back already ticked; an empty
        // optional means it is not offered at all.
        QCOMPARE(harness.dialogs.questions[0].readBack, std::optional<bool>(true));
        QVERIFY(Exists(target + "/Trailer V1.omf"));
        QVERIFY(harness.boxes.shown.empty());

        harness.dialogs.answers = {target};
        // The same target is given again as the folder to verify; with the file unchanged, each
        // file gets a "Verified" log line and no box is shown.
        QCOMPARE(harness.window->VerifyCopy(), Outcome::Done);
        QCOMPARE(harness.dialogs.asked.back().prompt,
                 std::string("Select a copied folder to verify against its hash history"));
        QVERIFY2(harness.Log().contains(
                     QString::fromStdString("Verified " + target + "/Trailer V1.omf\n")),
                 qPrintable(harness.Log()));
        QVERIFY(harness.boxes.shown.empty());

        // New contents make the file differ from its recorded history, so the second verify
        // reports one changed file in a message box.
        WriteFileBytes(target + "/Trailer V1.omf", "changed");
        harness.dialogs.answers = {target};
        harness.window->VerifyCopy();
        QCOMPARE(harness.boxes.shown.size(), size_t(1));
        QVERIFY2(QString::fromStdString(harness.boxes.shown[0]).contains("1 changed"),
                 harness.boxes.shown[0].c_str());
        QCOMPARE(harness.Status(), QString("Ready"));

        harness.Select("ProjectList", {harness.RowStartingWith("ProjectList", "Spot30 - ")});
        // The sift is declined; it is run only to inspect its question, which must carry no
        // read-back option.
        harness.dialogs.confirmations = {false};
        harness.Click("MoveButton");
        QCOMPARE(harness.dialogs.questions.back().readBack, std::optional<bool>());
    }

    void siftVolumesOverTwoSelectedVolumes() {
        WindowHarness harness;
        Volumes v = ThreeVolumes(harness);
        QVERIFY(harness.OpenAndScan());
        // Rows 0 and 2 are volumes One and Three, so Two and its Gamma clip must stay untouched.
        harness.Select("Volumelist", {0, 2});

        harness.Click("SiftButton");

        // Each selected volume gets its own block, in row order, and every project on it goes into
        // its own Name_sifted folder.
        QCOMPARE(Headers(harness.Log()), QStringList({" Sift Volume One", " Sift Volume Three"}));
        QVERIFY(Exists(v.one.media + "/Spot30_sifted/Spot30 V1.omf"));
        QVERIFY(Exists(v.one.media + "/Trailer_sifted/Trailer V1.omf"));
        QVERIFY(Exists(v.two.PathOf("Gamma V1.omf")));
        QVERIFY(Exists(v.three.media + "/Delta_sifted/Delta V1.omf"));
        QVERIFY(harness.RowStartingWith("SiftedProjectList", "Delta[Delta_sifted] - 1 Files ") >=
                0);
        QVERIFY(harness.RowStartingWith("SiftedProjectList", "Gamma[") < 0);
        QCOMPARE(harness.Status(), QString("Ready"));
        QVERIFY(harness.Button("SiftButton")->isEnabled());
    }

    void addFolderByDialog() {
        WindowHarness harness;
        ThreeVolumes(harness);
        QVERIFY(harness.OpenAndScan());
        const std::string cuts = MakeFolder(harness.temp.Path("Loose/Cuts"));
        WriteMediaFile(cuts + "/Promo 01.wav", "Promo", 800);

        // A cancelled folder dialog adds no row, leaving the three volumes.
        harness.dialogs.answers = {std::nullopt};
        harness.Click("AddFolderButton");
        QCOMPARE(harness.dialogs.asked.back().prompt,
                 std::string("Select Folder with media files"));
        QCOMPARE(harness.Texts("Volumelist").size(), 3);

        harness.dialogs.answers = {cuts};
        harness.Click("AddFolderButton");
        const QStringList rows = harness.Texts("Volumelist");
        QCOMPARE(rows.size(), 4);
        // A plain folder without a media database is still listed, as the new last row, selected,
        // and its files show in the file table.
        QVERIFY2(rows[3].endsWith("no Media Database"), qPrintable(rows[3]));
        QVERIFY(harness.Selected("Volumelist").back() == 3);
        QVERIFY(harness.FileColumn(2).contains("Promo 01.wav"));
        // The same folder again is not listed twice, and a message box says so.
        harness.dialogs.answers = {cuts};
        harness.Click("AddFolderButton");
        QCOMPARE(harness.Texts("Volumelist").size(), 4);
        QVERIFY(!harness.boxes.shown.empty());
        // The message names the canonical path of the folder, not the path as given.
        QCOMPARE(harness.boxes.shown.back(),
                 std::filesystem::canonical(cuts).string() + " is listed already");
    }

    // A bin by the dialog, a second one dragged onto the list (the drag accepted as it enters
    // and moves), then both copied.
    void binsByDialogAndByDragThenCopyBin() {
        WindowHarness harness;
        Volumes v = ThreeVolumes(harness);
        const std::string scene12 = harness.temp.Path("Scene 12.avb");
        // Scene 12.avb refers to two clips on volume One, so its row reports 2 files.
        WriteBinUsing(scene12, v.one, {"Spot30 V1.omf", "Trailer V1.omf"});
        // A bin known by its Mac type alone.
        const std::string scene13 = harness.temp.Path("Scene 13");
        WriteBinUsing(scene13, v.two, {"Gamma V1.omf"});
        // Scene 13 has no extension; the sidecar's type and creator are what make it a bin.
        WriteSidecar(scene13, "ATob", "AVID");
        const std::string notes = harness.temp.Path("notes.txt");
        WriteFileBytes(notes, "not a bin");
        QVERIFY(harness.OpenAndScan());

        harness.dialogs.answers = {scene12};
        harness.Click("AddBinButton");
        QCOMPARE(harness.dialogs.asked.back().kind, std::string("file"));
        QCOMPARE(harness.dialogs.asked.back().prompt, std::string("Select Bin to add to list"));
        QCOMPARE(harness.Texts("BinList").size(), 1);
        QVERIFY2(harness.Texts("BinList")[0].startsWith("Scene 12.avb - 2 Files "),
                 qPrintable(harness.Texts("BinList")[0]));
        QCOMPARE(harness.Selected("BinList"), std::vector<int>({0}));
        QVERIFY(harness.Button("CopyBinBtn")->isEnabled());

        QWidget* binArea = harness.List("BinList")->viewport();
        // A drag of a text file alone is refused on entering and on moving, so no drop is sent.
        Drag refused = DragFiles(binArea, {QString::fromStdString(notes)});
        QVERIFY(!refused.entered && !refused.moved);
        // A drag mixing a bin with a non-bin is accepted; only the bin is added, as the list grows
        // to two rows.
        Drag drag =
            DragFiles(binArea, {QString::fromStdString(scene13), QString::fromStdString(notes)});
        QVERIFY(drag.entered);
        QVERIFY(drag.moved);
        QVERIFY(drag.dropped);
        // QTRY_COMPARE waits for the row, allowing the drop to be handled on a later turn of the
        // event loop.
        QTRY_COMPARE(harness.Texts("BinList").size(), 2);
        QVERIFY2(harness.Texts("BinList")[1].startsWith("Scene 13 - 1 Files "),
                 qPrintable(harness.Texts("BinList")[1]));
        QCOMPARE(harness.Selected("BinList"), std::vector<int>({0, 1}));

        const std::string target = MakeFolder(harness.temp.Path("Bin copy"));
        harness.dialogs.answers = {target};
        harness.Click("CopyBinBtn");
        QCOMPARE(harness.dialogs.asked.back().prompt,
                 std::string("Select Target Folder to copy bin files to"));
        // Each selected bin gets its own block, in list order.
        QCOMPARE(Headers(harness.Log()),
                 QStringList({" Copy Bin Scene 12.avb", " Copy Bin Scene 13"}));
        // The target ends up with the three clips the two bins refer to: two from Scene 12.avb and
        // one from Scene 13.
        QCOMPARE(ListCopies(target),
                 std::vector<std::string>({"Gamma V1.omf", "Spot30 V1.omf", "Trailer V1.omf"}));
        QCOMPARE(harness.Status(), QString("Ready"));
    }
};

MT_WINDOW_TEST_MAIN(WindowCommandsTest)
#include "window_commands_test.moc"
