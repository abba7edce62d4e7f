#include "ui/Dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace tallyrook::ui {

void QtDialogs::Info(const QString& text) {
    QMessageBox::information(parent_, "Info", text);
}

void QtDialogs::Error(const QString& text) {
    QMessageBox::critical(parent_, QString(), text);
}

bool QtDialogs::Confirm(const QString& caption, const QString& text) {
    return QMessageBox::question(parent_, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
}

bool QtDialogs::AskYesNo(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent_);
    return box.exec() == QMessageBox::Yes;
}

QString QtDialogs::OpenFile(const QString& dir) {
    // Every file is a log file; a typed name of a missing file is accepted
    // and refused by the caller with its own message.
    QFileDialog dialog(parent_, QString(), dir, "*.*");
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}

QString QtDialogs::OpenFolder(const QString& dir) {
    return QFileDialog::getExistingDirectory(parent_, "Select Directory", dir);
}

QString QtDialogs::SaveFile(const QString& dir, const QString& name) {
    QFileDialog dialog(parent_, QString(), dir + "/" + name, "txt (*.txt)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The name is used as typed: no extension is added, and the replace
    // question is the caller's.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(QString());
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}

bool OpenWithDesktop(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace tallyrook::ui
