#include "ui/dialogs/TFmLicense.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

#include "ui/common/DesignLayout.h"
#include "ui/dialogs/Credits.h"
#include "ui/dialogs/LicenseText.h"

namespace tallyrook::ui {

namespace {

// The file's lines are broken for a wide terminal: the dialog joins each
// paragraph into one line and lets the text box wrap it at its own width.
QString Reflowed(const QString& text) {
    QStringList paragraphs = text.trimmed().split("\n\n");
    for (QString& paragraph : paragraphs)
        paragraph.replace('\n', ' ');
    return paragraphs.join("\n\n");
}

}  // namespace

TFmLicense::TFmLicense(QWidget* parent) : QDialog(parent) {
    setObjectName("TFmLicense");
    setWindowTitle("License");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    // The program ends with its main window, also while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    Label1 = new QLabel(
        QString("Tallyrook is made by %1 and given to you under these terms:").arg(kAuthors), this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Memo1 = new QPlainTextEdit(Reflowed(QString::fromUtf8(kLicenseText)), this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Label2 = new QLabel(QString("Contact: %1").arg(kMailAddress), this);
    Label2->setObjectName("Label2");
    Button1 = new QPushButton("Agree", this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton("No way!!", this);
    Button2->setObjectName("Button2");

    DesignLayout at(font());
    at.Needs(Label2, 355);
    at.Place(Label1, 8, 8, 355, 30);
    at.Place(Memo1, 8, 42, 355, 446);
    at.Place(Label2, 8, 498);
    at.Place(Button1, 104, 528, 75, 25);
    at.Place(Button2, 192, 528, 75, 25);
    setFixedSize(at.Size(371, 566));
    Button1->setDefault(true);

    connect(Button1, &QPushButton::clicked, this, &TFmLicense::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFmLicense::Button2Click);
}

void TFmLicense::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) CentreOnScreen(this);
}

void TFmLicense::Button1Click() {
    hide();
}

void TFmLicense::Button2Click() {
    hide();
    emit refused();
}

}  // namespace tallyrook::ui
