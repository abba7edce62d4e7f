#pragma once
// Dialogs answered by the test: it queues the answers before the window asks,
// and afterwards compares what was asked, in order.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "ui/Dialogs.h"

namespace tallyrook::ui::test {

class FakeDialogs : public Dialogs {
  public:
    // Every call, in order, one line each:
    //   "information: TEXT", "error: TEXT", "askYesNo: TEXT",
    //   "confirm: CAPTION | TEXT", "chooseFileToOpen: START | FILTER",
    //   "chooseFolder: START", "chooseFileToSave: START | NAME | FILTER",
    //   "openWithDesktop: PATH", "openUrl: URL".
    // A question or chooser with no answer queued is answered as Cancel (No)
    // and its line ends in " [no answer queued]", so the comparison shows it.
    QStringList asked;

    QList<bool> answers;      // askYesNo and confirm, in order
    QStringList chosenPaths;  // the three choosers, in order; "" is Cancel
    QList<bool> openResults;  // openWithDesktop and openUrl; true when none is queued

    // True when every queued answer was taken.
    bool allAnswersTaken() const {
        return answers.isEmpty() && chosenPaths.isEmpty() && openResults.isEmpty();
    }

    void information(const QString& text) override { asked << "information: " + text; }
    void error(const QString& text) override { asked << "error: " + text; }
    bool askYesNo(const QString& text) override { return answer("askYesNo: " + text); }
    bool confirm(const QString& caption, const QString& text) override {
        return answer("confirm: " + caption + " | " + text);
    }
    QString chooseFileToOpen(const QString& startDir, const QString& filter) override {
        return path("chooseFileToOpen: " + startDir + " | " + filter);
    }
    QString chooseFolder(const QString& startDir) override {
        return path("chooseFolder: " + startDir);
    }
    QString chooseFileToSave(const QString& startDir, const QString& proposedName,
                             const QString& filter) override {
        return path("chooseFileToSave: " + startDir + " | " + proposedName + " | " + filter);
    }
    bool openWithDesktop(const QString& path) override {
        return opened("openWithDesktop: " + path);
    }
    bool openUrl(const QUrl& url) override { return opened("openUrl: " + url.toString()); }

  private:
    static inline const QString kUnanswered = QStringLiteral(" [no answer queued]");

    bool answer(const QString& line) {
        if (answers.isEmpty()) {
            asked << line + kUnanswered;
            return false;
        }
        asked << line;
        return answers.takeFirst();
    }
    QString path(const QString& line) {
        if (chosenPaths.isEmpty()) {
            asked << line + kUnanswered;
            return {};
        }
        asked << line;
        return chosenPaths.takeFirst();
    }
    bool opened(const QString& line) {
        asked << line;
        return openResults.isEmpty() || openResults.takeFirst();
    }
};

}  // namespace tallyrook::ui::test
