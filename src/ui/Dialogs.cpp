/*
 * Builds the message boxes and file choosers, runs them and turns the answer into a bool or a
 * path. MakeBox and MakeChooser set up a dialog without showing it; the question and chooser
 * methods of QtDialogs run one with exec over parent_ and free it before they return. The free
 * functions ask through the Dialogs interface, so they work the same over a fake. Saving takes two
 * steps for a caller: chooseFileToSave for the path, then MayReplace, as the chooser does not ask
 * about an existing file.
 */
#include "ui/Dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace tallyrook::ui {

bool MayReplace(Dialogs& dialogs, const QString& path) {
    const QFileInfo info(path);
    // exists() follows a link, so a link whose target is gone counts as missing; isSymLink()
    // catches it, and the user is asked about that name too.
    if (!info.exists() && !info.isSymLink()) return true;
    return dialogs.askYesNo(QStringLiteral("File ") + info.fileName() +
                            QStringLiteral(" already exists. Do you want to replase it?"));
}

QString ChooseExistingFile(Dialogs& dialogs, const QString& startDir, const QString& filter) {
    const QString path = dialogs.chooseFileToOpen(startDir, filter);
    if (path.isEmpty()) return {};
    // isFile() is false for a folder as well as for a missing path, so both get the error. Cancel
    // has returned above without one.
    if (!QFileInfo(path).isFile()) {
        dialogs.error(QStringLiteral("Файл не существует"));
        return {};
    }
    return path;
}

bool OpenFileWithDesktop(const QString& path) {
    const QFileInfo info(path);
    // The desktop's opener starts whether or not the file is there, and the
    // viewer would then report it, if at all: check it here instead.
    if (!info.isFile()) return false;
    // The path is made absolute because the handler is another program and need not share this
    // one's working folder. fromLocalFile keeps characters such as # and ? as part of the name,
    // where parsing the path as a URL would split it there.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

// ---- QtDialogs ----

std::unique_ptr<QMessageBox> QtDialogs::MakeBox(Box box, const QString& caption,
                                                const QString& text, QWidget* parent) {
    const QString info = QStringLiteral("Info");
    std::unique_ptr<QMessageBox> b;
    switch (box) {
        case Box::Information:
            b = std::make_unique<QMessageBox>(QMessageBox::Information, info, text, QMessageBox::Ok,
                                              parent);
            break;
        case Box::Error:
            b = std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Error"), text,
                                              QMessageBox::Ok, parent);
            break;
        case Box::YesNo:
            b = std::make_unique<QMessageBox>(QMessageBox::NoIcon, info, text,
                                              QMessageBox::Yes | QMessageBox::No, parent);
            b->setDefaultButton(QMessageBox::Yes);
            // Escape or closing the box answers No, though Enter answers Yes: leaving the question
            // never counts as agreement.
            b->setEscapeButton(QMessageBox::No);
            break;
        case Box::Confirm:
            b = std::make_unique<QMessageBox>(QMessageBox::Question, caption, text,
                                              QMessageBox::Ok | QMessageBox::Cancel, parent);
            // Enter and Escape both cancel here, so OK has to be chosen on purpose.
            b->setDefaultButton(QMessageBox::Cancel);
            b->setEscapeButton(QMessageBox::Cancel);
            break;
    }
    return b;
}

std::unique_ptr<QFileDialog> QtDialogs::MakeChooser(Chooser chooser, const QString& startDir,
                                                    const QString& proposedName,
                                                    const QString& filter, QWidget* parent) {
    auto d = std::make_unique<QFileDialog>(parent);
    d->setOption(QFileDialog::DontUseNativeDialog);
    switch (chooser) {
        case Chooser::OpenFile:
            d->setAcceptMode(QFileDialog::AcceptOpen);
            // Any name, so that a typed name of a missing file comes back to
            // the caller, which names the problem.
            d->setFileMode(QFileDialog::AnyFile);
            d->setNameFilter(filter);
            // Added to the filter already set: Hidden alone would drop the flags that list files
            // and folders.
            d->setFilter(d->filter() | QDir::Hidden);
            if (!startDir.isEmpty()) d->setDirectory(startDir);
            break;
        case Chooser::Folder:
            d->setWindowTitle(QStringLiteral("Select Directory"));
            d->setAcceptMode(QFileDialog::AcceptOpen);
            d->setFileMode(QFileDialog::Directory);
            d->setOption(QFileDialog::ShowDirsOnly);
            d->setOption(QFileDialog::ReadOnly);  // no "New Folder"
            d->setDirectory(startDir.isEmpty() ? QDir::homePath() : startDir);
            break;
        case Chooser::SaveFile:
            d->setAcceptMode(QFileDialog::AcceptSave);
            d->setFileMode(QFileDialog::AnyFile);
            d->setNameFilter(filter);
            d->setDefaultSuffix(QString());
            // Otherwise Qt would ask about an existing file itself, and a caller that goes on to
            // MayReplace would ask twice.
            d->setOption(QFileDialog::DontConfirmOverwrite);
            if (!startDir.isEmpty()) d->setDirectory(startDir);
            // Comes after setDirectory, so that an absolute proposedName takes the chooser to its
            // own folder rather than startDir.
            d->selectFile(proposedName);
            break;
    }
    return d;
}

void QtDialogs::information(const QString& text) {
    // The temporary box lives to the end of this statement, so through exec, and is deleted once
    // the user has closed it.
    MakeBox(Box::Information, QString(), text, parent_)->exec();
}

void QtDialogs::error(const QString& text) {
    MakeBox(Box::Error, QString(), text, parent_)->exec();
}

bool QtDialogs::askYesNo(const QString& text) {
    return MakeBox(Box::YesNo, QString(), text, parent_)->exec() == QMessageBox::Yes;
}

bool QtDialogs::confirm(const QString& caption, const QString& text) {
    return MakeBox(Box::Confirm, caption, text, parent_)->exec() == QMessageBox::Ok;
}

QString QtDialogs::choose(Chooser chooser, const QString& startDir, const QString& proposedName,
                          const QString& filter) {
    const auto dialog = MakeChooser(chooser, startDir, proposedName, filter, parent_);
    if (dialog->exec() != QDialog::Accepted) return {};
    const QStringList files = dialog->selectedFiles();
    // The modes set in MakeChooser let one entry be chosen, so the first is the whole answer.
    return files.isEmpty() ? QString() : files.first();
}

QString QtDialogs::chooseFileToOpen(const QString& startDir, const QString& filter) {
    return choose(Chooser::OpenFile, startDir, QString(), filter);
}

QString QtDialogs::chooseFolder(const QString& startDir) {
    return choose(Chooser::Folder, startDir, QString(), QString());
}

QString QtDialogs::chooseFileToSave(const QString& startDir, const QString& proposedName,
                                    const QString& filter) {
    return choose(Chooser::SaveFile, startDir, proposedName, filter);
}

bool QtDialogs::openWithDesktop(const QString& path) {
    return OpenFileWithDesktop(path);
}

// True tells that the desktop took the link, not that its target was opened.
bool QtDialogs::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace tallyrook::ui
