/*
 * Builds a plain text window with a Close button and refills it on each ShowText, so one instance
 * can serve one text after another.
 */
#include "ui/dialogs/HelpViewer.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallyrook::ui {

HelpViewer::HelpViewer(QWidget* parent) : QDialog(parent) {
    setObjectName("HelpViewer");
    setModal(false);
    // Qt leaves this window out when it decides whether the last window has closed, so open help
    // does not keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* box = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName("HelpText");
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->addWidget(text_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    box->addWidget(buttons);
    resize(640, 480);
}

void HelpViewer::ShowText(const QString& caption, const QByteArray& text) {
    setWindowTitle(caption);
    text_->setPlainText(QString::fromUtf8(text));
    // show changes nothing for a window already on screen; raise and activateWindow bring forward
    // one that lies behind others.
    show();
    raise();
    activateWindow();
    text_->setFocus();
}

QString HelpViewer::Text() const {
    return text_->toPlainText();
}

}  // namespace tallyrook::ui
