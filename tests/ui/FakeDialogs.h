#pragma once
// Dialogs answered by the test: answers are queued before the command runs,
// and every question asked is recorded. Nothing is shown and nothing is
// handed to the desktop.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>

#include "ui/dialogs/Dialogs.h"

namespace tallyrook::ui::test {

class FakeDialogs final : public Dialogs {
  public:
    // By kind: the texts of Info and Error, "CAPTION: TEXT" of Confirm and
    // AskYesNo, and the paths and links handed to the desktop.
    QStringList Infos, Errors, Questions, Opened;
    // Every call in order, one line each, with what the choosers were given:
    //   "Info: TEXT", "Error: TEXT", "Confirm: CAPTION: TEXT",
    //   "AskYesNo: CAPTION: TEXT", "OpenFile: DIR | FILTER", "OpenFolder: DIR",
    //   "SaveFile: DIR | NAME | FILTER", "OpenFileWithDesktop: PATH",
    //   "OpenUrl: URL".
    // A question or chooser with no answer queued ends in " [no answer]".
    QStringList Asked;

    std::deque<bool> Answers;      // Confirm and AskYesNo; none left: Cancel / No
    std::deque<QString> Choices;   // the choosers; "" or none left: Cancel
    std::deque<bool> OpenResults;  // the desktop; none left: it opened

    using Dialogs::OpenFile;
    using Dialogs::SaveFile;

    void Info(const QString& text) override {
        Infos << text;
        Asked << "Info: " + text;
    }
    void Error(const QString& text) override {
        Errors << text;
        Asked << "Error: " + text;
    }
    bool Confirm(const QString& caption, const QString& text) override {
        return Answer("Confirm: ", caption + ": " + text);
    }
    bool AskYesNo(const QString& caption, const QString& text) override {
        return Answer("AskYesNo: ", caption + ": " + text);
    }
    QString OpenFile(const QString& dir, const QString& filter) override {
        return Choice("OpenFile: " + dir + " | " + filter);
    }
    QString OpenFolder(const QString& dir) override { return Choice("OpenFolder: " + dir); }
    QString SaveFile(const QString& dir, const QString& name, const QString& filter) override {
        return Choice("SaveFile: " + dir + " | " + name + " | " + filter);
    }
    bool OpenFileWithDesktop(const QString& path) override {
        return Open("OpenFileWithDesktop: ", path);
    }
    bool OpenUrl(const QUrl& url) override { return Open("OpenUrl: ", url.toString()); }

  private:
    bool Answer(const QString& kind, const QString& question) {
        Questions << question;
        Asked << kind + question + (Answers.empty() ? " [no answer]" : "");
        if (Answers.empty()) return false;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    QString Choice(const QString& line) {
        Asked << line + (Choices.empty() ? " [no answer]" : "");
        if (Choices.empty()) return {};
        QString choice = Choices.front();
        Choices.pop_front();
        return choice;
    }
    bool Open(const QString& kind, const QString& what) {
        Opened << what;
        Asked << kind + what;
        if (OpenResults.empty()) return true;
        const bool opened = OpenResults.front();
        OpenResults.pop_front();
        return opened;
    }
};

}  // namespace tallyrook::ui::test
