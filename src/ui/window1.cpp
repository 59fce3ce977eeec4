/*
 * Builds the main window's widgets and keeps them in place. Every control sits on a content area
 * whose first size is 800 by 391, at a rectangle counted from the area's top left. Controls on tab
 * pages are recorded by PlaceOnTab and shifted by PlaceTabControls whenever the panel's page stack
 * moves or resizes. The file list, status line, notice and progress bar are moved by
 * ApplyResizingRule as the content height changes. The constructor wires the session to the window
 * and swaps in the window's hooks; the destructor detaches the session and restores the hooks.
 */
#include "ui/window1.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <functional>

#include "ui/bin_list_widget.h"
#include "ui/dialogs.h"
#include "ui/event_loop_yield.h"
#include "ui/file_list_model.h"
#include "ui/file_list_view.h"
#include "ui/system_fonts.h"
#include "ui/wait_cursor.h"
#include "ui/widget_adapters.h"

namespace mt {

namespace {

// Where the controls outside the tab panel stand in a content area of the first height.
constexpr QRect kFilelistPlace(11, 166, 769, 193);
constexpr QRect kStatusLabelPlace(14, 367, 375, 17);
constexpr QRect kProgressPlace(604, 371, 176, 12);
// Between the status line and the progress bar; two lines of the small font.
constexpr QRect kNoticePlace(395, 362, 204, 27);

// Calls back when a widget's geometry changes.
class GeometryWatch : public QObject {
public:
    // The watch is a child of the watched widget, so it is deleted along with that widget.
    GeometryWatch(QWidget* watched, std::function<void()> changed)
        : QObject(watched), changed_(std::move(changed)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) changed_();
        // Returns the base result, so the Move or Resize still reaches the widget; the filter only
        // listens.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> changed_;
};

}  // namespace

// The content area: 800 wide, its height free between the limits; it tells the window when
// its height changes.
class Window1::Content : public QWidget {
public:
    // Equal minimum and maximum pin the width at 800, while the height may range from 259 to
    // 32000.
    Content(QWidget* parent, std::function<void(int)> heightChanged)
        : QWidget(parent), heightChanged_(std::move(heightChanged)) {
        setMinimumSize(kContentWidth, kMinimumContentHeight);
        setMaximumSize(kContentWidth, kMaximumContentHeight);
    }
    QSize sizeHint() const override { return {kContentWidth, kContentHeight}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Runs after the base handler, so the callback sees the size already applied.
        heightChanged_(event->size().height());
    }

private:
    std::function<void(int)> heightChanged_;
};

Window1::Window1(WindowSetup setup, QWidget* parent)
    : QMainWindow(parent), setup_(WithDefaults(std::move(setup))) {
    setObjectName("Window1");
    setWindowTitle("MacTarnwick");
    // The session is made before the controls because BuildControls gives the file list model a
    // pointer to the session's file rows.
    session_ = std::make_unique<Session>(*setup_.fileSystem, setup_.volumes, setup_.logFolders);
    content_ = new Content(this, [this](int height) { ApplyResizingRule(height); });
    content_->setObjectName("Window1Content");
    setCentralWidget(content_);
    BuildControls();
    // The session's button state overrides the enabled flags that MakeButton set.
    ApplyButtons(session_->buttons());
    // Must come before SetProgressBar and SetStatusLabel, because it creates the adapters they
    // receive.
    InstallHooks();
    ConnectControls();
    session_->SetObserver(this);
    // The read-back check box is offered only when the plan carries a readBack value, and the
    // user's choice is written back into the plan. For example, readBack = false shows an
    // unchecked box, and ticking it leaves plan.readBack true. A plan with no value keeps none.
    session_->SetConfirmer([this](CommandPlan& plan) {
        bool readBack = plan.readBack.value_or(false);
        const bool yes = setup_.dialogs->Confirm(this, plan.question, plan.command,
                                                 plan.readBack ? &readBack : nullptr);
        if (plan.readBack) plan.readBack = readBack;
        return yes;
    });
    session_->SetProgressBar(progressAdapter_.get());
    session_->SetStatusLabel(labelAdapter_.get());
    content_->resize(kContentWidth, kContentHeight);
    // No menu bar is counted until InstallMenuBar adds its height.
    ApplySizeLimits(0);
    resize(sizeHint());
}

// Members are destroyed in reverse order of declaration, so the adapters go before session_. The
// session is therefore detached from them first, and the hooks saved in InstallHooks are put back
// so that no hook keeps calling into this window.
Window1::~Window1() {
    session_->SetObserver(nullptr);
    session_->SetProgressBar(nullptr);
    session_->SetStatusLabel(nullptr);
    CurrentHooks() = savedHooks_;
    // The shared menu bar outlives this window.
    if (menuBar_ && menuWidget() == menuBar_) menuBar_->setParent(nullptr);
}

void Window1::BuildControls() {
    const QFont small = SmallSystemFont();

    // 1: the tab panel, whose pages hold the controls of the tabs.
    tabPanel_ = new QTabWidget(content_);
    tabPanel_->setObjectName("TabPanel1");
    tabPanel_->setFont(small);
    tabPanel_->setGeometry(11, 9, 769, 150);
    // The pages are created without a parent; addTab reparents them into the panel.
    QWidget* pages[5];
    const char* tabNames[5] = {"Volumes", "Projects", "Sifted Projects", "Bins", "Log"};
    const char* pageNames[5] = {"VolumesPage", "ProjectsPage", "SiftedProjectsPage", "BinsPage",
                                "LogPage"};
    for (int i = 0; i < 5; ++i) {
        pages[i] = new QWidget;
        pages[i]->setObjectName(pageNames[i]);
        // Screen readers name the page after its tab.
        pages[i]->setAccessibleName(tabNames[i]);
        tabPanel_->addTab(pages[i], tabNames[i]);
    }
    QWidget* volumesPage = pages[0];
    QWidget* projectsPage = pages[1];
    QWidget* siftedPage = pages[2];
    QWidget* binsPage = pages[3];
    QWidget* logPage = pages[4];

    // 2 to 18, in the order of creation.
    volumeList_ = MakeList(new QListWidget, volumesPage, "Volumelist", {25, 50, 600, 100});
    scanButton_ = MakeButton(volumesPage, "ScanButton", "Scan Volumes", {645, 55, 120, 20}, true);
    // Same rectangle as Scan Volumes, on the Projects page; only one page shows at a time.
    copyButton_ = MakeButton(projectsPage, "CopyButton", "Copy Project", {645, 55, 120, 20}, false);
    siftButton_ = MakeButton(volumesPage, "SiftButton", "Sift Volumes", {645, 88, 120, 20}, false);
    moveButton_ = MakeButton(projectsPage, "MoveButton", "Sift Project", {645, 88, 120, 20}, false);

    statusLabel_ = new QLabel("Ready", content_);
    statusLabel_->setObjectName("StatusLabel");
    statusLabel_->setFont(small);
    statusLabel_->setGeometry(kStatusLabelPlace);

    notice_ = new QLabel(content_);
    notice_->setObjectName("Notice");
    notice_->setAccessibleName("Notice");
    QFont bold = small;
    bold.setBold(true);
    notice_->setFont(bold);
    notice_->setWordWrap(true);
    notice_->setGeometry(kNoticePlace);
    // Stays hidden until NoticeChanged gives it a non-empty text.
    notice_->hide();

    progress_ = new QProgressBar(content_);
    progress_->setObjectName("Progress");
    progress_->setAccessibleName("Progress");
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setGeometry(kProgressPlace);
    progress_->hide();

    // In the corner of the tab bar, so that it is there whichever tab is shown.
    stopButton_ = new QPushButton("Stop");
    stopButton_->setObjectName("StopButton");
    stopButton_->setFont(small);
    // Not recorded by PlaceOnTab, because the tab widget positions corner widgets itself.
    tabPanel_->setCornerWidget(stopButton_, Qt::TopRightCorner);
    stopButton_->setToolTip("Stop the running command after the file at hand (Escape)");
    // Run enables it only for an outermost command and disables it again when that command ends.
    stopButton_->setEnabled(false);

    siftedProjectList_ =
        MakeList(new QListWidget, siftedPage, "SiftedProjectList", {25, 50, 600, 100});
    unsiftButton_ =
        MakeButton(siftedPage, "UnsiftButton", "Unsift Project", {647, 55, 120, 20}, false);
    binList_ = new BinListWidget;
    // MakeList's returned base pointer is ignored, because binList_ already holds the derived one.
    MakeList(binList_, binsPage, "BinList", {25, 50, 600, 100});
    addBinButton_ = MakeButton(binsPage, "AddBinButton", "Add Bin", {647, 55, 120, 20}, false);
    copyBinButton_ = MakeButton(binsPage, "CopyBinBtn", "Copy Bin", {647, 88, 120, 20}, false);

    // The model holds a pointer to the session's file rows, and the window is its parent.
    fileModel_ = new FileListModel(&session_->fileRows(), this);
    // Lies on the content area, not a tab page, so ApplyResizingRule moves it rather than
    // PlaceTabControls.
    fileList_ = new FileListView(fileModel_, content_);
    fileList_->setObjectName("Filelist");
    fileList_->setAccessibleName("Filelist");
    fileList_->setFont(small);
    fileList_->setGeometry(kFilelistPlace);

    projectList_ = MakeList(new QListWidget, projectsPage, "ProjectList", {25, 50, 600, 100});

    logField_ = new QPlainTextEdit(logPage);
    logField_->setObjectName("LogField");
    logField_->setAccessibleName("LogField");
    logField_->setFont(small);
    logField_->setReadOnly(true);
    logField_->setLineWrapMode(QPlainTextEdit::NoWrap);
    logField_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Wider than the lists, because no buttons stand beside it on the Log page.
    PlaceOnTab(logField_, {25, 50, 741, 100});

    timer1_ = new QTimer(this);
    timer1_->setObjectName("Timer1");
    timer1_->setSingleShot(true);
    // A single shot of 100 ms: Open starts it, and Timer1_Action restarts it when the first scan
    // is refused.
    timer1_->setInterval(100);

    addFolderButton_ =
        MakeButton(volumesPage, "AddFolderButton", "Add Folder...", {645, 121, 120, 20}, true);

    // The pages fill the panel's page area; its place is known once the panel is laid out.
    auto* stack = tabPanel_->findChild<QStackedWidget*>();
    // findChild searches every descendant of the panel; with no stack found, the controls keep
    // their first rectangles.
    if (stack) new GeometryWatch(stack, [this] { PlaceTabControls(); });
    // Also run once now, because the watch fires only on later moves and resizes.
    PlaceTabControls();
}

QPushButton* Window1::MakeButton(QWidget* page, const char* name, const char* caption, QRect place,
                                 bool enabled) {
    auto* button = new QPushButton(caption, page);
    button->setObjectName(name);
    button->setFont(SystemFont());
    button->setAutoDefault(false);
    button->setEnabled(enabled);
    PlaceOnTab(button, place);
    return button;
}

QListWidget* Window1::MakeList(QListWidget* list, QWidget* page, const char* name, QRect place) {
    // The list is reparented to the page here, so callers may create it without a parent.
    list->setParent(page);
    list->setObjectName(name);
    list->setAccessibleName(name);
    list->setFont(SmallSystemFont());
    // Several rows may be selected at once, and SelectionChanged sends every selected index to the
    // session.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformItemSizes(true);
    PlaceOnTab(list, place);
    return list;
}

void Window1::PlaceOnTab(QWidget* control, QRect place) {
    // Recorded so that PlaceTabControls can redo the geometry later; place stays in content
    // coordinates.
    tabControls_.push_back({control, place});
    control->setGeometry(place);
}

void Window1::PlaceTabControls() {
    auto* stack = tabPanel_->findChild<QStackedWidget*>();
    if (!stack) return;
    // origin is the page area's top left in content coordinates, and subtracting it makes each
    // rectangle relative to the page. For example, a stack at (13, 32) puts a list placed at (25,
    // 50) at (12, 18) on its page.
    const QPoint origin = stack->mapTo(content_, QPoint(0, 0));
    for (const TabControl& tab : tabControls_)
        tab.control->setGeometry(tab.place.translated(-origin));
}

void Window1::ApplyResizingRule(int contentHeight) {
    // grown is the height above 391 and is negative below it. At a content height of 259, grown is
    // -132, so the file list's height of 193 shrinks to 61 and the status line moves up from y 367
    // to 235.
    const int grown = contentHeight - kContentHeight;
    fileList_->setGeometry(kFilelistPlace.adjusted(0, 0, 0, grown));
    statusLabel_->setGeometry(kStatusLabelPlace.translated(0, grown));
    notice_->setGeometry(kNoticePlace.translated(0, grown));
    progress_->setGeometry(kProgressPlace.translated(0, grown));
}

void Window1::ApplyButtons(const Buttons& buttons) {
    scanButton_->setEnabled(buttons.ScanButton);
    addFolderButton_->setEnabled(buttons.AddFolderButton);
    siftButton_->setEnabled(buttons.SiftButton);
    copyButton_->setEnabled(buttons.CopyButton);
    moveButton_->setEnabled(buttons.MoveButton);
    unsiftButton_->setEnabled(buttons.UnsiftButton);
    addBinButton_->setEnabled(buttons.AddBinButton);
    copyBinButton_->setEnabled(buttons.CopyBinBtn);
    // Switching off TabPanel1 disables every page's controls along with the panel.
    tabPanel_->setEnabled(buttons.TabPanel1);
}

void Window1::InstallHooks() {
    progressAdapter_ = std::make_unique<WidgetProgressBar>(progress_);
    labelAdapter_ = std::make_unique<WidgetStatusLabel>(statusLabel_);
    yield_ = std::make_unique<EventLoopYield>();
    waitCursor_ = std::make_unique<WaitCursor>();
    // The previous hooks are copied before any are replaced, so the destructor can restore them.
    savedHooks_ = CurrentHooks();
    Hooks& hooks = CurrentHooks();
    // These lambdas capture this, so they must not outlive the window; hence the restore in the
    // destructor.
    hooks.yield = [this] { (*yield_)(); };
    hooks.messageBox = [this](const std::string& text) { setup_.messageBoxes->Show(this, text); };
    hooks.setCursor = [this](Cursor cursor) { waitCursor_->Set(cursor); };
}

void Window1::InstallMenuBar(QMenuBar* shared) {
    // A null bar, or the bar already shown, returns at once, so repeated calls do not grow the
    // window again.
    if (!shared || menuWidget() == shared) return;
    // setMenuBar deletes the bar it replaces; a shared one is taken out first.
    if (menuBar_ && menuWidget() == menuBar_) menuBar_->setParent(nullptr);
    // Read before setMenuBar, which can change the central widget's size.
    const int contentHeight = content_->height();
    menuBar_ = shared;
    setMenuBar(shared);
    // A bar inside the window adds its height to the window's, so that the content area keeps
    // its own (the controls' places are counted from it); a native one (macOS) takes none.
    const int barHeight = shared->isNativeMenuBar() ? 0 : shared->sizeHint().height();
    ApplySizeLimits(barHeight);
    // For example, content 391 high with a 22-pixel bar makes the window 413 high.
    resize(width(), contentHeight + barHeight);
}

void Window1::ApplySizeLimits(int barHeight) {
    // The main window's layout passes only the content's minimum on to the window manager:
    // the window itself carries the limits, so that no one can make it wider than 800.
    setMinimumSize(kContentWidth, kMinimumContentHeight + barHeight);
    // For example, with a 22-pixel bar the window may range from 281 to 32022 high.
    setMaximumSize(kContentWidth, kMaximumContentHeight + barHeight);
}

namespace {
template <typename T>
T* FindItem(const QPointer<QMenuBar>& bar, const char* name) {
    // QPointer reads null once the bar has been deleted, so every lookup then gives null;
    // findChild returns the first descendant with that object name.
    return bar ? bar->findChild<T*>(name) : nullptr;
}
}  // namespace

QMenu* Window1::FileMenu() const { return FindItem<QMenu>(menuBar_, "FileMenu"); }
QMenu* Window1::EditMenu() const { return FindItem<QMenu>(menuBar_, "EditMenu"); }
QAction* Window1::EditCut() const { return FindItem<QAction>(menuBar_, "EditCut"); }
QAction* Window1::EditCopy() const { return FindItem<QAction>(menuBar_, "EditCopy"); }
QAction* Window1::EditPaste() const { return FindItem<QAction>(menuBar_, "EditPaste"); }
QAction* Window1::EditClear() const { return FindItem<QAction>(menuBar_, "EditClear"); }
QAction* Window1::FileQuit() const { return FindItem<QAction>(menuBar_, "FileQuit"); }
QAction* Window1::AppleAboutMacTarnwick() const {
    return FindItem<QAction>(menuBar_, "AppleAboutMacTarnwick");
}

void Window1::AddLog(const std::string& text) {
    QScrollBar* bar = logField_->verticalScrollBar();
    // Read before inserting, because the insertion raises the maximum. A bar at its bottom stays
    // at the bottom, and one scrolled up stays where it is.
    const bool following = bar->value() == bar->maximum();
    // A separate cursor on the document inserts without moving the field's own cursor or
    // selection.
    QTextCursor end(logField_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromStdString(text));
    // Follow the new lines unless the user has scrolled back to read.
    if (following) bar->setValue(bar->maximum());
}

}  // namespace mt
