#pragma once
// "Авторы": the authors' credit and how to reach them. The mail address and
// the web address open through the desktop when clicked, and turn maroon once
// used, for the rest of the run.

#include <QDialog>

class QLabel;

namespace tallyrook::ui {

class Dialogs;

class TFmAbout : public QDialog {
    Q_OBJECT

  public:
    // dialogs: hands the links to the desktop; the dialog does not take it.
    explicit TFmAbout(Dialogs& dialogs, QWidget* parent = nullptr);

    void Label5Click();  // the mail address: a new mail with the subject "Tallyrook"
    void Label6Click();  // the web address

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static void MarkUsed(QLabel* link);

    Dialogs& dialogs_;
    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
};

}  // namespace tallyrook::ui
