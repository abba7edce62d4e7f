/*
 * Puts questions to the user and hands files and links to the desktop. The free functions add the
 * checks around a question, and those that need an answer ask through the Dialogs interface. In
 * QtDialogs the static makers build a box or chooser without showing it; the members then run it
 * modally and reduce the outcome to a bool or a path, an empty path meaning that nothing was
 * chosen.
 */
#include "ui/dialogs/Dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace tallyrook::ui {

bool MayReplace(Dialogs& dialogs, const QString& path) {
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone counts as absent. isSymLink() catches
    // that case, and the user is asked about it too.
    if (!info.exists() && !info.isSymLink()) return true;
    return dialogs.AskYesNo(QStringLiteral("Info"),
                            QStringLiteral("File ") + info.fileName() +
                                QStringLiteral(" already exists. Do you want to replase it?"));
}

QString ChooseExistingFile(Dialogs& dialogs, const QString& dir, const QString& filter) {
    const QString path = dialogs.OpenFile(dir, filter);
    if (path.isEmpty()) return {};
    // isFile() is false for a folder as well, so the path of a folder gets the same error as that
    // of a missing file.
    if (!QFileInfo(path).isFile()) {
        dialogs.Error(MissingPathText(path));
        return {};
    }
    return path;
}

bool OpenWithDesktop(const QString& path) {
    const QFileInfo info(path);
    // The desktop's opener starts whether or not the file is there, and the
    // viewer would then report it, if at all: check it here instead.
    if (!info.isFile()) return false;
    // A file URL needs a full path, so one relative to the working folder is completed first.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

QString MissingPathText(const QString& path) {
    return QStringLiteral("Файл не существует: ") + path;
}

QString StartFolder(const QString& lastUsed) {
    return lastUsed.isEmpty() ? QDir::homePath() : lastUsed;
}

// ---- QtDialogs ----

std::unique_ptr<QMessageBox> QtDialogs::MakeBox(Box box, const QString& caption,
                                                const QString& text, QWidget* parent) {
    // The caller owns the box although it is also a child of parent. It must be destroyed before
    // parent, which deletes its remaining children itself; the unique_ptr would then delete the
    // box a second time.
    std::unique_ptr<QMessageBox> b;
    switch (box) {
        case Box::Info:
            b = std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("Info"),
                                              text, QMessageBox::Ok, parent);
            break;
        case Box::Error:
            b = std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Error"), text,
                                              QMessageBox::Ok, parent);
            break;
        case Box::Confirm:
            b = std::make_unique<QMessageBox>(QMessageBox::Question, caption, text,
                                              QMessageBox::Ok | QMessageBox::Cancel, parent);
            b->setDefaultButton(QMessageBox::Cancel);
            // Escape or closing the box counts as Cancel, and Enter presses the default, Cancel
            // too: only choosing OK itself gives true.
            b->setEscapeButton(QMessageBox::Cancel);
            break;
        case Box::YesNo:
            b = std::make_unique<QMessageBox>(QMessageBox::NoIcon, caption, text,
                                              QMessageBox::Yes | QMessageBox::No, parent);
            b->setDefaultButton(QMessageBox::Yes);
            // Here Enter and Escape differ: Enter takes the default, Yes, while Escape or closing
            // the box answers No.
            b->setEscapeButton(QMessageBox::No);
            break;
    }
    // A short text makes a narrow box, whose caption the title bar then cuts
    // ("Confir...ation"): the box is made wide enough for its caption and
    // the title bar's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(b->layout())) {
        QFont title = b->font();
        title.setBold(true);
        const int wide = QFontMetrics(title).horizontalAdvance(b->windowTitle()) + 160;
        // The spacer gets a new row below the last one and spans all columns. With no height it
        // only forces the width: a caption 100 pixels wide in bold makes the row at least 260. A
        // layout that is no grid leaves the box at its natural width.
        grid->addItem(new QSpacerItem(wide, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return b;
}

std::unique_ptr<QFileDialog> QtDialogs::MakeChooser(Chooser chooser, const QString& dir,
                                                    const QString& name, const QString& filter,
                                                    QWidget* parent) {
    auto d = std::make_unique<QFileDialog>(parent);
    // Set before the other properties, which then apply to Qt's own dialog; a native one need not
    // honour the hidden files filter or the ReadOnly option.
    d->setOption(QFileDialog::DontUseNativeDialog);
    switch (chooser) {
        case Chooser::OpenFile:
            d->setAcceptMode(QFileDialog::AcceptOpen);
            // Any name, so that a typed name of a missing file comes back to
            // the caller, which names the problem.
            d->setFileMode(QFileDialog::AnyFile);
            d->setNameFilter(filter);
            // Hidden is added to the filter already set; on its own it would drop the flags that
            // list files and folders.
            d->setFilter(d->filter() | QDir::Hidden);
            if (!dir.isEmpty()) d->setDirectory(dir);
            break;
        case Chooser::OpenFolder:
            d->setWindowTitle(QStringLiteral("Select Directory"));
            d->setAcceptMode(QFileDialog::AcceptOpen);
            d->setFileMode(QFileDialog::Directory);
            d->setOption(QFileDialog::ShowDirsOnly);
            d->setOption(QFileDialog::ReadOnly);  // no "New Folder"
            d->setDirectory(dir.isEmpty() ? QDir::homePath() : dir);
            break;
        case Chooser::SaveFile:
            d->setAcceptMode(QFileDialog::AcceptSave);
            d->setFileMode(QFileDialog::AnyFile);
            d->setNameFilter(filter);
            d->setDefaultSuffix(QString());
            d->setOption(QFileDialog::DontConfirmOverwrite);
            if (!dir.isEmpty()) d->setDirectory(dir);
            // Follows setDirectory, so that a bare name is proposed in the folder just set.
            d->selectFile(name);
            break;
    }
    return d;
}

void QtDialogs::Info(const QString& text) {
    // The temporary box lives to the end of the statement, so it outlasts exec() and is gone when
    // the method returns.
    MakeBox(Box::Info, QString(), text, parent_)->exec();
}

void QtDialogs::Error(const QString& text) {
    MakeBox(Box::Error, QString(), text, parent_)->exec();
}

bool QtDialogs::Confirm(const QString& caption, const QString& text) {
    return MakeBox(Box::Confirm, caption, text, parent_)->exec() == QMessageBox::Ok;
}

bool QtDialogs::AskYesNo(const QString& caption, const QString& text) {
    return MakeBox(Box::YesNo, caption, text, parent_)->exec() == QMessageBox::Yes;
}

QString QtDialogs::Choose(Chooser chooser, const QString& dir, const QString& name,
                          const QString& filter) {
    const auto dialog = MakeChooser(chooser, dir, name, filter, parent_);
    if (dialog->exec() != QDialog::Accepted) return {};
    const QStringList files = dialog->selectedFiles();
    // None of the choosers allows several files, so the first entry is the whole choice.
    return files.isEmpty() ? QString() : files.first();
}

QString QtDialogs::OpenFile(const QString& dir, const QString& filter) {
    return Choose(Chooser::OpenFile, dir, QString(), filter);
}

QString QtDialogs::OpenFolder(const QString& dir) {
    return Choose(Chooser::OpenFolder, dir, QString(), QString());
}

QString QtDialogs::SaveFile(const QString& dir, const QString& name, const QString& filter) {
    return Choose(Chooser::SaveFile, dir, name, filter);
}

bool QtDialogs::OpenFileWithDesktop(const QString& path) {
    return OpenWithDesktop(path);
}

bool QtDialogs::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace tallyrook::ui
