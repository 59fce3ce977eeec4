/*
 * The program's QApplication: it sets the application's name, version and icon, and creates on
 * demand one menu bar and one main window, deleting both at exit. MainWindow builds the window,
 * installs the menu bar (building and connecting it first if needed) and shows it. The menu items
 * then call back into the window, the about box or the focused text field. Any call that needs the
 * window, such as IsBinDocument, creates and shows it if it does not exist yet.
 */
#include "app/app.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMetaObject>

#include "app/about_text.h"
#include "app/menu_bar1.h"
#include "ui/dialogs.h"
#include "ui/window1.h"

namespace mt {

namespace {

// Cut, Copy and Paste act on the text field that has the keyboard focus, as the platform's
// own commands do; Clear deletes its selection.
void EditFocusedText(const char* command) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return;
    // This builds a Qt signature such as "cut()". A focused widget without that no-argument method
    // ignores the command.
    const QByteArray signature = QByteArray(command) + "()";
    if (focus->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(focus, command);
}

void ClearFocusedText() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return;
    // Only a key press is sent, with no release.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(focus, &press);
}

}  // namespace

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("MacTarnwick"));
    setApplicationVersion(QStringLiteral(MT_VERSION));
    setDesktopFileName(QStringLiteral("mactarnwick"));
    setWindowIcon(QIcon(QStringLiteral(":/mactarnwick.png")));
}

App::~App() {
    delete mainWindow_;
    delete menuBar_;
}

// This gives null when the running application is not an App.
App* App::Instance() { return qobject_cast<App*>(QCoreApplication::instance()); }

QMenuBar* App::MenuBar1() {
    // The bar is built and connected once; later calls return the same bar, so no item is
    // connected twice.
    if (!menuBar_) {
        menuBar_ = BuildMenuBar1();
        ConnectMenuItems(menuBar_);
    }
    return menuBar_;
}

void App::ConnectMenuItems(QMenuBar* bar) {
    const auto connectItem = [this, bar](const char* name, auto handler) {
        // An item missing from the bar is skipped without error.
        if (auto* item = bar->findChild<QAction*>(name))
            connect(item, &QAction::triggered, this, handler);
    };
    connectItem("FileVerifyCopy", [this] { MainWindow()->VerifyCopy(); });
    connectItem("FileShowLog", [this] { MainWindow()->ShowLogFile(); });
    connectItem("FileQuit", [this] { Quit(); });
    connectItem("EditCut", [] { EditFocusedText("cut"); });
    connectItem("EditCopy", [] { EditFocusedText("copy"); });
    connectItem("EditPaste", [] { EditFocusedText("paste"); });
    connectItem("EditClear", [] { ClearFocusedText(); });
    connectItem("AppleAboutMacTarnwick", [this] { AppleAboutMacTarnwick_Action(); });
}

Window1* App::MainWindow() {
    if (!mainWindow_) {
        // The first window built also builds the menu bar, through MenuBar1.
        mainWindow_ = new Window1(windowSetup_);
        mainWindow_->InstallMenuBar(MenuBar1());
        mainWindow_->show();
    }
    return mainWindow_;
}

bool App::AppleAboutMacTarnwick_Action() {
    // A message-box object given in the setup takes the place of the real ones.
    MessageBoxes* boxes =
        windowSetup_.messageBoxes ? windowSetup_.messageBoxes : &RealMessageBoxes();
    boxes->ShowAbout(mainWindow_, AboutText(applicationVersion()).toStdString());
    return false;
}

bool App::IsBinDocument(const std::string& path) {
    return MainWindow()->session().IsBinDocument(path);
}

void App::Quit() {
    // With a window, quitting means closing it; only when none was ever built is the event loop
    // told to quit directly.
    if (mainWindow_) {
        mainWindow_->close();
    } else {
        quit();
    }
}

}  // namespace mt
