#pragma once
// A read-only text window inside the program: the help text when the desktop
// has no program that opens text files. Made once, shown and raised again on
// each call.

#include <QDialog>

class QPlainTextEdit;

namespace tallyrook::ui {

class HelpViewer : public QDialog {
    Q_OBJECT

  public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Shows the text (UTF-8 bytes) under the caption and brings the window
    // to the front.
    void ShowText(const QString& caption, const QByteArray& text);
    QString Text() const;

  private:
    QPlainTextEdit* text_ = nullptr;
};

}  // namespace tallyrook::ui
