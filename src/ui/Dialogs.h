#pragma once
// Message boxes and file choosers of the window, behind one small interface:
// the program shows the desktop's dialogs, tests answer them without a person.

#include <QString>

class QWidget;

namespace tallyrook::ui {

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // An information box: caption "Info", the information icon, OK.
    virtual void Info(const QString& text) = 0;
    // An error box with OK.
    virtual void Error(const QString& text) = 0;
    // OK and Cancel, Cancel the default, a question icon; true for OK.
    virtual bool Confirm(const QString& caption, const QString& text) = 0;
    // Yes and No, no icon; true for Yes.
    virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
    // A file to open, starting in `dir`; empty when cancelled.
    virtual QString OpenFile(const QString& dir) = 0;
    // A folder ("Select Directory"), starting in `dir`; empty when cancelled.
    virtual QString OpenFolder(const QString& dir) = 0;
    // A file to save to, proposing `name` in `dir`; empty when cancelled.
    virtual QString SaveFile(const QString& dir, const QString& name) = 0;
};

// The desktop's dialogs, over the given window.
class QtDialogs final : public Dialogs {
  public:
    void SetParent(QWidget* parent) { parent_ = parent; }

    void Info(const QString& text) override;
    void Error(const QString& text) override;
    bool Confirm(const QString& caption, const QString& text) override;
    bool AskYesNo(const QString& caption, const QString& text) override;
    QString OpenFile(const QString& dir) override;
    QString OpenFolder(const QString& dir) override;
    QString SaveFile(const QString& dir, const QString& name) override;

  private:
    QWidget* parent_ = nullptr;
};

// Opens a file with the desktop's default program for it; false when there is
// none (the caller says so).
bool OpenWithDesktop(const QString& path);

}  // namespace tallyrook::ui
