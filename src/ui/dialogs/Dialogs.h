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

    // An information box: caption "Info", the information icon, OK.
    virtual void Info(const QString& text) = 0;
    // An error box: caption "Error", the error icon, OK.
    virtual void Error(const QString& text) = 0;
    // OK and Cancel, Cancel the default, the question icon. True for OK.
    virtual bool Confirm(const QString& caption, const QString& text) = 0;
    // Yes and No, Yes the default, no icon. True for Yes.
    virtual bool AskYesNo(const QString& caption, const QString& text) = 0;

    // Each chooser gives the chosen path, or an empty string for Cancel.
    //
    // A file to open, starting in dir (empty: the working folder). It shows
    // hidden files and takes a typed name of a file that does not exist: the
    // caller checks it (see ChooseExistingFile).
    virtual QString OpenFile(const QString& dir, const QString& filter) = 0;
    QString OpenFile(const QString& dir) { return OpenFile(dir, kAnyFileFilter); }
    // "Select Directory": folders only, and none can be made from it. Starts
    // in dir (empty: the home folder).
    virtual QString OpenFolder(const QString& dir) = 0;
    // A file to save to, proposing name in dir (empty: the working folder).
    // The name is used as typed (no extension added) and an existing file is
    // not asked about here: the caller asks (see MayReplace).
    virtual QString SaveFile(const QString& dir, const QString& name, const QString& filter) = 0;
    QString SaveFile(const QString& dir, const QString& name) {
        return SaveFile(dir, name, kTextFilter);
    }

    // OpenWithDesktop (below), here so that tests see the call and start nothing.
    virtual bool OpenFileWithDesktop(const QString& path) = 0;
    // Hands a link (mailto:, https:) to the desktop. False when nothing took it.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// Asks "File <name> already exists. Do you want to replase it?" (caption
// "Info", Yes and No) when something exists at path, name being the last name
// of the path. True when nothing is there or the answer is Yes: the caller may
// write.
bool MayReplace(Dialogs& dialogs, const QString& path);

// The error for a path that names no file: "Файл не существует" and the path.
QString MissingPathText(const QString& path);

// The folder a chooser starts in: the one last used for its command, else
// the home folder.
QString StartFolder(const QString& lastUsed);

// The open chooser for a file that must exist. A chosen path that names no
// file shows the error "Файл не существует" with the path and gives an empty
// string, as Cancel does.
QString ChooseExistingFile(Dialogs& dialogs, const QString& dir, const QString& filter);

// Opens the file with the desktop's default program for it and does not wait
// for that program. False, so that the caller can say so, when no file is at
// path or no program could be started.
bool OpenWithDesktop(const QString& path);

// The dialogs, modal over the parent window.
//
// The choosers are Qt's own rather than the desktop's, so that they show
// hidden files and make no folders on every desktop.
class QtDialogs final : public Dialogs {
  public:
    QtDialogs() = default;
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    using Dialogs::OpenFile;
    using Dialogs::SaveFile;

    void Info(const QString& text) override;
    void Error(const QString& text) override;
    bool Confirm(const QString& caption, const QString& text) override;
    bool AskYesNo(const QString& caption, const QString& text) override;
    QString OpenFile(const QString& dir, const QString& filter) override;
    QString OpenFolder(const QString& dir) override;
    QString SaveFile(const QString& dir, const QString& name, const QString& filter) override;
    bool OpenFileWithDesktop(const QString& path) override;
    bool OpenUrl(const QUrl& url) override;

    // What QtDialogs shows, made but not shown (for tests).
    enum class Box { Info, Error, Confirm, YesNo };
    enum class Chooser { OpenFile, OpenFolder, SaveFile };
    // caption is used by Confirm and YesNo; Info and Error have their own.
    static std::unique_ptr<QMessageBox> MakeBox(Box box, const QString& caption,
                                                const QString& text, QWidget* parent);
    // name is used by SaveFile only, filter by OpenFile and SaveFile.
    static std::unique_ptr<QFileDialog> MakeChooser(Chooser chooser, const QString& dir,
                                                    const QString& name, const QString& filter,
                                                    QWidget* parent);

  private:
    QString Choose(Chooser chooser, const QString& dir, const QString& name, const QString& filter);

    QWidget* parent_ = nullptr;
};

}  // namespace tallyrook::ui
