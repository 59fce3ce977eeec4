/*
 * Builds a menu bar with no parent, holding a File menu and an Edit menu in a fixed order. Each
 * menu and item gets an object name, by which other code finds it. AddItem is the only place an
 * action is made, so every item is set up the same way: text, shortcut, role, and then appended to
 * its menu. Nothing here connects the actions to handlers.
 */
#include "app/menu_bar1.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace mt {

namespace {
QAction* AddItem(QMenu* menu, const char* name, const QString& text, QKeySequence shortcut,
                 QAction::MenuRole role) {
    // The action's parent is its menu, which deletes it. The menu belongs to the bar, so whoever
    // takes the bar owns the whole tree.
    auto* item = new QAction(text, menu);
    item->setObjectName(name);
    // An empty QKeySequence leaves the item with no shortcut.
    item->setShortcut(shortcut);
    // On macOS, Qt uses the role to move Quit and About into the application menu. NoRole keeps
    // every other item in place, whatever its text.
    item->setMenuRole(role);
    menu->addAction(item);
    return item;
}
}  // namespace

QMenuBar* BuildMenuBar1() {
    auto* bar = new QMenuBar;
    bar->setObjectName("MenuBar1");

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName("FileMenu");
    // Qt::CTRL is the Command key on macOS.
    AddItem(file, "FileVerifyCopy", "Verify Copy...", QKeySequence(), QAction::NoRole);
    AddItem(file, "FileShowLog", "Show Log File", QKeySequence(), QAction::NoRole);
    file->addSeparator();
    AddItem(file, "FileQuit", "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), QAction::QuitRole);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName("EditMenu");
    AddItem(edit, "EditCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), QAction::NoRole);
    AddItem(edit, "EditCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), QAction::NoRole);
    AddItem(edit, "EditPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), QAction::NoRole);
    AddItem(edit, "EditClear", "Clear", QKeySequence(), QAction::NoRole);
    edit->addSeparator();
    AddItem(edit, "AppleAboutMacTarnwick", "About MacTarnwick...", QKeySequence(),
            QAction::AboutRole);
    return bar;
}

}  // namespace mt
