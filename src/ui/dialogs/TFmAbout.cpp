/*
 * Builds a fixed-size dialog of labels, two of which act as links. A plain QLabel reports no
 * clicks, so the dialog installs itself as event filter on both; eventFilter picks out a
 * left-button release and calls the matching handler, which passes the address to dialogs_ and
 * then recolours the label.
 */
#include "ui/dialogs/TFmAbout.h"

#include <QLabel>
#include <QMouseEvent>
#include <QShowEvent>
#include <QUrl>

#include "ui/common/DesignLayout.h"
#include "ui/dialogs/Credits.h"
#include "ui/dialogs/Dialogs.h"

namespace tallyrook::ui {

namespace {

constexpr const char* kFurtherContact =
    "Reports of faults and patches are welcome, by mail or on the project page.";

QLabel* MakeLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

// Only a reference to dialogs is kept, so it has to outlive this dialog.
TFmAbout::TFmAbout(Dialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
    setObjectName("TFmAbout");
    setWindowTitle(QString::fromUtf8("Авторы"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);

    Label3 = MakeLabel(kAuthors, "Label3", this);
    QFont credit("Arial", 24);
    credit.setBold(true);
    Label3->setFont(credit);
    Label3->setAlignment(Qt::AlignCenter);
    Label2 = MakeLabel(QString::fromUtf8("Обратная связь:"), "Label2", this);
    Label5 = MakeLabel(kMailAddress, "Label5", this);
    Label6 = MakeLabel(kWebAddress, "Label6", this);
    for (QLabel* link : {Label5, Label6}) {
        QFont underlined = link->font();
        underlined.setUnderline(true);
        link->setFont(underlined);
        link->setCursor(Qt::PointingHandCursor);
        QPalette p = link->palette();
        // The link colour is read from the palette once, here; MarkUsed later overwrites it.
        p.setColor(QPalette::WindowText, p.color(QPalette::Link));
        link->setPalette(p);
        link->installEventFilter(this);
    }
    Label7 = MakeLabel(kFurtherContact, "Label7", this);
    Label7->setWordWrap(true);

    DesignLayout at(font());
    at.Needs(Label3, 352);
    at.Needs(Label2, 100);
    at.Needs(Label5, 248);
    at.Needs(Label6, 248);
    at.Place(Label3, 16, 12, 352, 48);
    at.Place(Label2, 16, 76);
    at.Place(Label5, 120, 76);
    at.Place(Label6, 120, 98);
    at.Place(Label7, 16, 128, 352, 32);
    setFixedSize(at.Size(384, 172));
}

void TFmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance on restoring a minimised
    // window; centring then would move a dialog the user has placed.
    if (!event->spontaneous()) CentreOnScreen(this);
}

bool TFmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label5) Label5Click();
        if (watched == Label6) Label6Click();
    }
    // The release is not swallowed: the label still gets its own mouse events after the handler
    // has run.
    return QDialog::eventFilter(watched, event);
}

void TFmAbout::Label5Click() {
    // The link is built from the shown text, so changing the label also changes where the mail
    // goes.
    dialogs_.OpenUrl(QUrl("mailto:" + Label5->text() + "?subject=Tallyrook"));
    MarkUsed(Label5);
}

void TFmAbout::Label6Click() {
    dialogs_.OpenUrl(QUrl(Label6->text()));
    MarkUsed(Label6);
}

void TFmAbout::MarkUsed(QLabel* link) {
    // Whether or not a program took the link.
    QPalette p = link->palette();
    p.setColor(QPalette::WindowText, QColor(128, 0, 0));
    link->setPalette(p);
}

}  // namespace tallyrook::ui
