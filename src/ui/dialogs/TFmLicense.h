#pragma once
// "License": the terms of the program's licence with "Agree", which only
// closes the dialog, and "No way!!", which closes it and then the program.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tallyrook::ui {

class TFmLicense : public QDialog {
    Q_OBJECT

  public:
    explicit TFmLicense(QWidget* parent = nullptr);

    void Button1Click();  // "Agree"
    void Button2Click();  // "No way!!"

  signals:
    // "No way!!": the dialog is closed and the main window closes next.
    void refused();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* Label1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

}  // namespace tallyrook::ui
