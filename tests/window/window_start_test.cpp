// The main window as it opens: every control with its name, kind, caption, font, place and
// state, the tabs, the names screen readers use, and the resizing rule.

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "fixtures/temp_folder.h"
#include "ui/system_fonts.h"
#include "ui/window1.h"
#include "window/window_fixtures.h"

using namespace mt;
using namespace mt::fixtures;

namespace {
// The tabs in order; -1 for a control outside the tab panel.
enum Tab { kNoTab = -1, kVolumes, kProjects, kSifted, kBins, kLog };
}  // namespace

// Each test slot opens its own window through OpenWindow and drops it when the slot ends, so no
// state carries over between slots. The three members below are shared by every window this object
// opens. Slots ending in _data supply the rows for the slot of the same name without the suffix.
class WindowStartTest : public QObject {
    Q_OBJECT

private:
    // Holds the temporary folder whose "logfiles" path becomes the window's only log folder.
    TempFolder temp_;
    // The window is given the addresses of this member and the next one. They are members so that
    // they outlive every window, which lives only inside a single slot.
    ScriptedDialogs dialogs_;
    RecordingMessageBoxes boxes_;

    // The window as start-up makes it when withMenuBar, else without a menu bar.
    std::unique_ptr<Window1> OpenWindow(bool withMenuBar = false) {
        WindowSetup setup;
        // The volume source returns an empty list, so the window starts with nothing scanned.
        setup.volumes = [] { return std::vector<FolderItem>{}; };
        setup.logFolders = {temp_.Path("logfiles")};
        setup.dialogs = &dialogs_;
        setup.messageBoxes = &boxes_;
        auto window = std::make_unique<Window1>(setup);
        // The menu bar is installed before show(), so the first layout already has the bar above
        // the content.
        if (withMenuBar) window->InstallMenuBar(App::Instance()->MenuBar1());
        window->show();
        // Returns nullptr if the window never appears on screen. Every caller checks this with
        // QVERIFY before using the window.
        if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
        return window;
    }

private slots:
    // The width is fixed at 800, because minimum and maximum share it. Only the height may move
    // between 259 and 32000.
    void windowSettings() {
        auto window = OpenWindow();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("MacTarnwick"));
        QCOMPARE(window->content()->size(), QSize(800, 391));
        QCOMPARE(window->content()->minimumSize(), QSize(800, 259));
        QCOMPARE(window->content()->maximumSize(), QSize(800, 32000));
    }

    // The menu bar lies above the content area and leaves it its size: the file list keeps its
    // full height and the status line its place, at start and at the shortest.
    void menuBarLeavesTheContentItsSize() {
        auto window = OpenWindow(true);
        QVERIFY(window);
        QMenuBar* bar = window->menuBar();
        QVERIFY(bar && bar->isVisible());
        QWidget* content = window->content();
        QCOMPARE(content->size(), QSize(800, 391));
        // The bar is added above the content rather than taken out of it. The window must
        // therefore be at least 391 plus the bar's height.
        QVERIFY(window->height() >= 391 + bar->height());
        QCOMPARE(PlaceIn(content, window->findChild<QWidget*>("Filelist")),
                 QRect(11, 166, 769, 193));
        QCOMPARE(PlaceIn(content, window->findChild<QWidget*>("StatusLabel")),
                 QRect(14, 367, 375, 17));
        // Asking for a total height of 100 is less than the content minimum, so the content stops
        // at 259.
        window->resize(800, 100);
        QCOMPARE(content->size(), QSize(800, 259));
        // Both requests are clamped: the width to 800 and the content height to 32000.
        window->resize(1000, 40000);
        QCOMPARE(window->width(), 800);
        QCOMPARE(content->size(), QSize(800, 32000));
    }

    // Each row tag is the control's object name. "place" is in content coordinates even for
    // controls on a tab page. An empty "font" skips the font check, and "caption" is checked only
    // for buttons and labels.
    void controls_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("font");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("hidden");

        const QString button = "QPushButton", list = "QListWidget";
        // The panel itself is disabled at start. Every row with a tab inherits that through the
        // check at the end of the else branch in controls().
        QTest::newRow("TabPanel1") << "QTabWidget" << int(kNoTab) << "" << QRect(11, 9, 769, 150)
                                   << "Smallsystem" << false << false;
        QTest::newRow("Volumelist") << list << int(kVolumes) << "" << QRect(25, 50, 600, 100)
                                    << "Smallsystem" << true << false;
        QTest::newRow("ScanButton") << button << int(kVolumes) << "Scan Volumes"
                                    << QRect(645, 55, 120, 20) << "System" << true << false;
        // This occupies the same rectangle as ScanButton, but on the Projects page, so the two
        // never show together.
        QTest::newRow("CopyButton") << button << int(kProjects) << "Copy Project"
                                    << QRect(645, 55, 120, 20) << "System" << false << false;
        QTest::newRow("SiftButton") << button << int(kVolumes) << "Sift Volumes"
                                    << QRect(645, 88, 120, 20) << "System" << false << false;
        QTest::newRow("MoveButton") << button << int(kProjects) << "Sift Project"
                                    << QRect(645, 88, 120, 20) << "System" << false << false;
        QTest::newRow("StatusLabel") << "QLabel" << int(kNoTab) << "Ready"
                                     << QRect(14, 367, 375, 17) << "Smallsystem" << true << false;
        // Progress is the only hidden control, and its empty font string leaves its font
        // unchecked.
        QTest::newRow("Progress") << "QProgressBar" << int(kNoTab) << "" << QRect(604, 371, 176, 12)
                                  << "" << true << true;
        QTest::newRow("SiftedProjectList") << list << int(kSifted) << "" << QRect(25, 50, 600, 100)
                                           << "Smallsystem" << true << false;
        // The Sifted and Bins buttons sit at x 647, two pixels right of the buttons on the Volumes
        // and Projects pages.
        QTest::newRow("UnsiftButton") << button << int(kSifted) << "Unsift Project"
                                      << QRect(647, 55, 120, 20) << "System" << false << false;
        QTest::newRow("BinList") << list << int(kBins) << "" << QRect(25, 50, 600, 100)
                                 << "Smallsystem" << true << false;
        QTest::newRow("AddBinButton") << button << int(kBins) << "Add Bin"
                                      << QRect(647, 55, 120, 20) << "System" << false << false;
        QTest::newRow("CopyBinBtn") << button << int(kBins) << "Copy Bin" << QRect(647, 88, 120, 20)
                                    << "System" << false << false;
        QTest::newRow("Filelist") << "QTableView" << int(kNoTab) << "" << QRect(11, 166, 769, 193)
                                  << "Smallsystem" << true << false;
        QTest::newRow("ProjectList") << list << int(kProjects) << "" << QRect(25, 50, 600, 100)
                                     << "Smallsystem" << true << false;
        // The log field is wider than the lists because its page has no buttons beside it.
        QTest::newRow("LogField") << "QPlainTextEdit" << int(kLog) << "" << QRect(25, 50, 741, 100)
                                  << "Smallsystem" << true << false;
        QTest::newRow("AddFolderButton") << button << int(kVolumes) << "Add Folder..."
                                         << QRect(645, 121, 120, 20) << "System" << true << false;
    }

    void controls() {
        QFETCH(QString, kind);
        QFETCH(int, tab);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        QFETCH(QString, font);
        QFETCH(bool, enabled);
        QFETCH(bool, hidden);

        auto window = OpenWindow();
        QVERIFY(window);
        // The row tag doubles as the object name to look up, so renaming a control means renaming
        // its row.
        const QString name = QTest::currentDataTag();
        auto* control = window->findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        // inherits() takes a class name as a string and also accepts subclasses, so a derived
        // widget still passes.
        QVERIFY(control->inherits(qPrintable(kind)));

        auto* panel = window->findChild<QTabWidget*>("TabPanel1");
        QVERIFY(panel);
        if (tab == kNoTab) {
            QCOMPARE(control->parentWidget(), window->content());
            QCOMPARE(control->isEnabledTo(window.get()), enabled);
        } else {
            // indexOf() on the parent requires the control to be a direct child of its page. A
            // control nested one level deeper gives -1.
            QCOMPARE(panel->indexOf(control->parentWidget()), tab);
            // The panel is disabled at start, and with it everything on it: the control's own
            // state is the one up to the panel.
            QCOMPARE(control->isEnabledTo(panel), enabled);
            QVERIFY(!control->isEnabled());
        }
        QCOMPARE(control->isHidden(), hidden);
        QCOMPARE(PlaceIn(window->content(), control), place);

        if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), caption);
        if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), caption);
        // Any other font value, including empty, skips the font check.
        if (font == "System") {
            QCOMPARE(control->font(), SystemFont());
        } else if (font == "Smallsystem") {
            QCOMPARE(control->font(), SmallSystemFont());
        }
    }

    void smallSystemFontIsSmaller() {
        // The two fonts could otherwise be equal and the "Smallsystem" rows would not tell them
        // apart.
        QVERIFY(SmallSystemFont().pointSizeF() < SystemFont().pointSizeF());
    }

    void tabsInOrder() {
        auto window = OpenWindow();
        QVERIFY(window);
        auto* panel = window->findChild<QTabWidget*>("TabPanel1");
        QVERIFY(panel);
        const QStringList expected = {"Volumes", "Projects", "Sifted Projects", "Bins", "Log"};
        QCOMPARE(panel->count(), expected.size());
        for (int i = 0; i < panel->count(); ++i) QCOMPARE(panel->tabText(i), expected[i]);
        QVERIFY(!panel->isEnabled());
    }

    void tabsFitThePanel_data() {
        QTest::addColumn<qreal>("fontScale");
        QTest::newRow("the system font") << 1.0;
        QTest::newRow("a system font half again as large") << 1.5;
    }

    // All five tabs show side by side in the 769 pixels of the panel: the bar never needs its
    // scroll buttons (which screen readers list all the same, hidden).
    void tabsFitThePanel() {
        // The application font is scaled only while the window is built, and restored before the
        // QVERIFY. An early return on failure therefore does not leave the larger font for later
        // slots.
        QFETCH(qreal, fontScale);
        const QFont before = QApplication::font();
        QFont font = before;
        font.setPointSizeF(before.pointSizeF() * fontScale);
        QApplication::setFont(font);
        auto window = OpenWindow();
        QApplication::setFont(before);
        QVERIFY(window);
        auto* bar = window->findChild<QTabWidget*>("TabPanel1")->findChild<QTabBar*>();
        QVERIFY(bar);
        // right() is the last pixel inside the rectangle, so the width is right() + 1. For
        // example, a last tab ending at 768 fits a bar of 769.
        QVERIFY2(bar->tabRect(bar->count() - 1).right() < bar->width(),
                 qPrintable(QString("tabs %1 wide in a bar of %2")
                                .arg(bar->tabRect(bar->count() - 1).right() + 1)
                                .arg(bar->width())));
        // The bar's scroll arrows are its QToolButton children. Each must stay hidden, and its
        // accessible name identifies the failing one.
        for (auto* scroll : bar->findChildren<QToolButton*>())
            QVERIFY2(scroll->isHidden(), qPrintable(scroll->accessibleName()));
    }

    // The Log tab holds only the log field; the file list, status and progress lie outside.
    void pagesHoldTheirControls() {
        auto window = OpenWindow();
        QVERIFY(window);
        auto* panel = window->findChild<QTabWidget*>("TabPanel1");
        // Only direct children are collected, so inner widgets a list or text field owns do not
        // appear. Sorting makes the comparison ignore creation order.
        const auto namesOn = [panel](int tab) {
            QStringList names;
            for (QWidget* child :
                 panel->widget(tab)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                names << child->objectName();
            names.sort();
            return names;
        };
        QCOMPARE(namesOn(kVolumes),
                 QStringList({"AddFolderButton", "ScanButton", "SiftButton", "Volumelist"}));
        QCOMPARE(namesOn(kProjects), QStringList({"CopyButton", "MoveButton", "ProjectList"}));
        QCOMPARE(namesOn(kSifted), QStringList({"SiftedProjectList", "UnsiftButton"}));
        QCOMPARE(namesOn(kBins), QStringList({"AddBinButton", "BinList", "CopyBinBtn"}));
        QCOMPARE(namesOn(kLog), QStringList({"LogField"}));
    }

    void listsAllowExtendedSelection() {
        auto window = OpenWindow();
        QVERIFY(window);
        for (const char* name : {"Volumelist", "ProjectList", "SiftedProjectList", "BinList"}) {
            auto* list = window->findChild<QListWidget*>(name);
            QVERIFY2(list, name);
            QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        }
        // Only the Bins list takes dropped files.
        QVERIFY(!window->findChild<QListWidget*>("Volumelist")->acceptDrops());
        // Volumelist stands for the other lists, which are not checked for drops here.
        QVERIFY(window->findChild<QListWidget*>("BinList")->acceptDrops());
    }

    void progressAndLogAndTimer() {
        auto window = OpenWindow();
        QVERIFY(window);
        auto* progress = window->findChild<QProgressBar*>("Progress");
        QCOMPARE(progress->maximum(), 100);
        QCOMPARE(progress->value(), 0);
        auto* log = window->findChild<QPlainTextEdit*>("LogField");
        QVERIFY(log->isReadOnly());
        QVERIFY(log->toPlainText().isEmpty());
        auto* timer = window->findChild<QTimer*>("Timer1");
        QVERIFY(timer);
        QVERIFY(timer->isSingleShot());
        // The timer is single-shot at 100 ms. Being parented to the window, it is destroyed with
        // it.
        QCOMPARE(timer->interval(), 100);
        QCOMPARE(timer->parent(), window.get());
    }

    // Lists without a caption carry their name; labels, buttons and tabs are read by their text.
    void accessibleNames() {
        auto window = OpenWindow();
        QVERIFY(window);
        // When a widget has no accessible interface, the lambda returns "(none)", so the failure
        // message shows that instead of an empty name.
        const auto spoken = [&window](const char* name) {
            QAccessibleInterface* face =
                QAccessible::queryAccessibleInterface(window->findChild<QWidget*>(name));
            return face ? face->text(QAccessible::Name) : QString("(none)");
        };
        for (const char* name :
             {"Volumelist", "ProjectList", "SiftedProjectList", "BinList", "Filelist", "LogField"})
            QCOMPARE(spoken(name), QString(name));
        QCOMPARE(spoken("StatusLabel"), QString("Ready"));
        QCOMPARE(spoken("ScanButton"), QString("Scan Volumes"));
        QCOMPARE(spoken("AddFolderButton"), QString("Add Folder..."));
        QCOMPARE(spoken("CopyBinBtn"), QString("Copy Bin"));
        // The status line is read as it changes.
        window->findChild<QLabel*>("StatusLabel")->setText("Scanning Volumes");
        // This reads the name again after setText, so the interface must report the current text
        // rather than a copy made at creation.
        QCOMPARE(spoken("StatusLabel"), QString("Scanning Volumes"));

        auto* tabs = window->findChild<QTabWidget*>("TabPanel1")->findChild<QTabBar*>();
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs);
        QVERIFY(bar);
        // The tabs come first, the bar's scroll buttons after them.
        QVERIFY(bar->childCount() >= 5);
        const QStringList expected = {"Volumes", "Projects", "Sifted Projects", "Bins", "Log"};
        for (int i = 0; i < 5; ++i) QCOMPARE(bar->child(i)->text(QAccessible::Name), expected[i]);
    }

    // "asked" is the requested content height, and "height" is the content height expected after
    // clamping to the range 259–32000.
    void resizing_data() {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("height");
        QTest::newRow("start") << 391 << 391;
        QTest::newRow("taller") << 700 << 700;
        QTest::newRow("shortest") << 259 << 259;
        QTest::newRow("below the shortest") << 120 << 259;
        QTest::newRow("tallest") << 32000 << 32000;
        QTest::newRow("beyond the tallest") << 40000 << 32000;
    }

    // Only the file list grows; the status line and the bar keep their distance to the bottom;
    // the width stays 800 whatever is asked.
    void resizing() {
        QFETCH(int, asked);
        QFETCH(int, height);
        auto window = OpenWindow();
        QVERIFY(window);
        // "chrome" is whatever the window adds around its content. Adding it back lets the resize
        // ask for exactly "asked" pixels of content.
        const int chrome = window->height() - window->content()->height();
        // The width asked is 1000, to show that the window refuses anything but 800.
        window->resize(1000, asked + chrome);
        QCOMPARE(window->content()->size(), QSize(800, height));
        // The window itself, not only its content, keeps the width (what the window manager
        // is told it may give).
        QCOMPARE(window->width(), 800);
        QCOMPARE(window->maximumWidth(), 800);
        QCOMPARE(window->minimumWidth(), 800);
        QWidget* content = window->content();
        // The file list absorbs all growth: 198 pixels go to everything else. At the start height
        // of 391 this gives 193, matching the row in controls_data.
        QCOMPARE(PlaceIn(content, window->findChild<QWidget*>("Filelist")),
                 QRect(11, 166, 769, height - 198));
        // The status line stays 24 pixels above the bottom edge, for example 391 − 24 = 367. The
        // progress bar stays 20 pixels above it, 371 at start.
        QCOMPARE(PlaceIn(content, window->findChild<QWidget*>("StatusLabel")),
                 QRect(14, height - 24, 375, 17));
        QCOMPARE(PlaceIn(content, window->findChild<QWidget*>("Progress")),
                 QRect(604, height - 20, 176, 12));
        // The tab panel and its buttons are anchored to the top and never move with the height.
        QCOMPARE(PlaceIn(content, window->findChild<QWidget*>("TabPanel1")),
                 QRect(11, 9, 769, 150));
        QCOMPARE(PlaceIn(content, window->findChild<QWidget*>("ScanButton")),
                 QRect(645, 55, 120, 20));
    }
};

MT_WINDOW_TEST_MAIN(WindowStartTest)
#include "window_start_test.moc"
