#pragma once
// Message boxes, file and folder choosers and the desktop's handlers, as the
// main window needs them. The window asks through Dialogs only, so that its
// tests answer with a scripted fake instead of a person, and nothing a test
// does starts a viewer or a browser.

#include <QString>
#include <QUrl>

#include <memory>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace tallyrook::ui {

// Filters for the choosers, in Qt's "label (patterns)" form.
// The log chooser's one entry: shown as "*.*", it takes every name, also a
// name without a dot.
inline const QString kAnyFileFilter = QStringLiteral("*.* (*)");
inline const QString kConfigFilter = QStringLiteral("*.cfg (*.cfg)");  // import and export
inline const QString kTextFilter = QStringLiteral("txt (*.txt)");      // Save Result

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // Caption "Info", the information icon, an OK button.
    virtual void information(const QString& text) = 0;
    // Caption "Error", the error icon, an OK button.
    virtual void error(const QString& text) = 0;
    // Caption "Info", no icon, the buttons Yes and No. True for Yes.
    virtual bool askYesNo(const QString& text) = 0;
    // The given caption, the question icon, the buttons OK and Cancel with
    // Cancel the default. True for OK.
    virtual bool confirm(const QString& caption, const QString& text) = 0;

    // Each chooser gives the chosen path, or an empty string for Cancel.
    //
    // A file to open: starts in startDir (empty: the working folder), shows
    // hidden files and accepts a typed name of a file that does not exist (the
    // caller checks it).
    virtual QString chooseFileToOpen(const QString& startDir, const QString& filter) = 0;
    // "Select Directory": folders only, and none can be made in it. Starts in
    // startDir (empty: the home folder).
    virtual QString chooseFolder(const QString& startDir) = 0;
    // A file to save, proposedName filled in: the name is used as typed (no
    // extension added) and an existing file is not asked about here (the
    // caller asks, see MayReplace).
    virtual QString chooseFileToSave(const QString& startDir, const QString& proposedName,
                                     const QString& filter) = 0;

    // Opens the file with the desktop's default handler and does not wait for
    // it. False when no file is there or no handler could be started.
    virtual bool openWithDesktop(const QString& path) = 0;
    // Hands a link (mailto:, https:) to the desktop. False when nothing took it.
    virtual bool openUrl(const QUrl& url) = 0;
};

// Asks "File <name> already exists. Do you want to replase it?" when something
// exists at path (the name without its folder). True when nothing is there or
// the answer is Yes: the caller may write.
bool MayReplace(Dialogs& dialogs, const QString& path);

// The open chooser for a file that must exist. A chosen path that names no
// file shows the error "Файл не существует" and gives an empty string, as
// Cancel does.
QString ChooseExistingFile(Dialogs& dialogs, const QString& startDir, const QString& filter);

// QDesktopServices::openUrl on the file, when a file is there. False when
// none is there or no handler could be started.
bool OpenFileWithDesktop(const QString& path);

// The dialogs, shown modal over a parent window.
//
// The choosers are Qt's own rather than the desktop's, so that hidden files
// are shown and no folder is made from them on every desktop.
class QtDialogs : public Dialogs {
  public:
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}

    void information(const QString& text) override;
    void error(const QString& text) override;
    bool askYesNo(const QString& text) override;
    bool confirm(const QString& caption, const QString& text) override;
    QString chooseFileToOpen(const QString& startDir, const QString& filter) override;
    QString chooseFolder(const QString& startDir) override;
    QString chooseFileToSave(const QString& startDir, const QString& proposedName,
                             const QString& filter) override;
    bool openWithDesktop(const QString& path) override;
    bool openUrl(const QUrl& url) override;

    // What QtDialogs shows, made but not shown (for tests).
    enum class Box { Information, Error, YesNo, Confirm };
    enum class Chooser { OpenFile, Folder, SaveFile };
    // caption is used by Confirm only; the others have their own.
    static std::unique_ptr<QMessageBox> MakeBox(Box box, const QString& caption,
                                                const QString& text, QWidget* parent);
    // proposedName is used by SaveFile only, filter by OpenFile and SaveFile.
    static std::unique_ptr<QFileDialog> MakeChooser(Chooser chooser, const QString& startDir,
                                                    const QString& proposedName,
                                                    const QString& filter, QWidget* parent);

  private:
    QString choose(Chooser chooser, const QString& startDir, const QString& proposedName,
                   const QString& filter);

    QWidget* parent_;
};

}  // namespace tallyrook::ui
