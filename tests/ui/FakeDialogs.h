#pragma once
// Dialogs answered by the test: answers are queued before the command runs,
// and every question asked is recorded.

#include <QStringList>

#include <deque>

#include "ui/Dialogs.h"

namespace tallyrook::ui::test {

class FakeDialogs final : public Dialogs {
  public:
    QStringList Infos, Errors, Questions;
    std::deque<bool> Answers;     // for Confirm and AskYesNo; none left: No/Cancel
    std::deque<QString> Choices;  // for the choosers; none left: cancelled

    void Info(const QString& text) override { Infos << text; }
    void Error(const QString& text) override { Errors << text; }
    bool Confirm(const QString& caption, const QString& text) override {
        return Answer(caption, text);
    }
    bool AskYesNo(const QString& caption, const QString& text) override {
        return Answer(caption, text);
    }
    QString OpenFile(const QString&) override { return Choice(); }
    QString OpenFolder(const QString&) override { return Choice(); }
    QString SaveFile(const QString&, const QString&) override { return Choice(); }

  private:
    bool Answer(const QString& caption, const QString& text) {
        Questions << caption + ": " + text;
        if (Answers.empty()) return false;
        const bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    QString Choice() {
        if (Choices.empty()) return {};
        QString c = Choices.front();
        Choices.pop_front();
        return c;
    }
};

}  // namespace tallyrook::ui::test
