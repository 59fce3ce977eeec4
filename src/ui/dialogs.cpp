/*
 * Gives the Dialogs and MessageBoxes interfaces their Qt versions: pickers built on QFileDialog's
 * static functions, and modal QMessageBox instances built on the stack and run with exec. Every
 * chosen path goes through Chosen, so a cancelled picker becomes nullopt. RealDialogs and
 * RealMessageBoxes each hand out one function-local static, built on first call.
 */
#include "ui/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace mt {

namespace {
// The QFileDialog getters return an empty string on cancel, which maps to nullopt; a name is
// turned into the local 8-bit file-name form with QFile::encodeName before it becomes a
// std::string.
std::optional<std::string> Chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return QFile::encodeName(path).toStdString();
}
}  // namespace

std::optional<std::string> QtDialogs::ChooseFolder(QWidget* parent, const std::string& prompt) {
    return Chosen(QFileDialog::getExistingDirectory(parent, QString::fromStdString(prompt)));
}

std::optional<std::string> QtDialogs::ChooseFile(QWidget* parent, const std::string& prompt) {
    return Chosen(QFileDialog::getOpenFileName(parent, QString::fromStdString(prompt)));
}

bool QtDialogs::Confirm(QWidget* parent, const std::string& question, const std::string& command,
                        bool* readBack) {
    // NoButton leaves the box with no standard buttons, so the only ones are the two added below.
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                    QString::fromStdString(question), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    // The result is decided by comparing clickedButton with this button, so closing the box any
    // other way returns false.
    QPushButton* yes = box.addButton(QString::fromStdString(command), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    QCheckBox* check = nullptr;
    if (readBack) {
        // setCheckBox gives the box ownership of the check box; its state is read after exec,
        // while the box still exists.
        check = new QCheckBox(QString::fromUtf8(kReadBackCaption));
        check->setObjectName("ReadBackCheckBox");
        check->setChecked(*readBack);
        box.setCheckBox(check);
    }
    box.exec();
    if (check) *readBack = check->isChecked();
    return box.clickedButton() == yes;
}

void QtMessageBoxes::Show(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(),
                    QString::fromStdString(text), QMessageBox::Ok, parent);
    // File and project names may hold "<": never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtMessageBoxes::ShowAbout(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About ") + QApplication::applicationName(),
                    QString::fromStdString(text), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    const QIcon icon = QApplication::windowIcon();
    // Without a window icon the box keeps NoIcon.
    if (!icon.isNull()) box.setIconPixmap(icon.pixmap(64, 64));
    box.exec();
}

Dialogs& RealDialogs() {
    // Built on first call and shared by every caller after that.
    static QtDialogs dialogs;
    return dialogs;
}

MessageBoxes& RealMessageBoxes() {
    static QtMessageBoxes boxes;
    return boxes;
}

}  // namespace mt
