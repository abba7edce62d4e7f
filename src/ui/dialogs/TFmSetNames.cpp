/*
 * Eight edits are built in the constructor, filled from the shared view state on showing, and
 * encoded back into it on OK. Text passes through one code page setting in both directions:
 * decoded for the edits, checked while typing and encoded for storing. The setting is read anew at
 * each of these moments, so it may change while the dialog exists. The dialog is hidden rather
 * than destroyed, and a signal tells the owner that the state was written.
 */
#include "ui/dialogs/TFmSetNames.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "state/PresetCommands.h"
#include "ui/common/CodePage.h"
#include "ui/common/DesignLayout.h"
#include "ui/dialogs/EncodableValidator.h"

namespace tallyrook::ui {

TFmSetNames::TFmSetNames(ViewState& state, const ConfigurableSettings& settings, QWidget* parent)
    : QDialog(parent), state_(state), settings_(settings) {
    setObjectName("TFmSetNames");
    setWindowTitle("Preset Names");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);

    std::array<QLabel*, kPresetCount> labels{};
    for (int k = 1; k <= kPresetCount; ++k) {
        labels[k - 1] = new QLabel(QString("Set%1: ").arg(k), this);
        labels[k - 1]->setObjectName(QString("Label%1").arg(k));
        QLineEdit* edit = new QLineEdit(this);
        edit->setObjectName(QString("EdtSet%1Name").arg(k));
        // A character the code page cannot hold is refused as it is typed.
        edit->setValidator(new EncodableValidator(
            EncodableValidator::Rule::WholeText, [this] { return NamePage(); }, edit));
        edits_[k - 1] = edit;
    }
    BtnOK = new QPushButton("OK", this);
    BtnOK->setObjectName("BtnOK");
    BtnCancel = new QPushButton("Cancel", this);
    BtnCancel->setObjectName("BtnCancel");

    DesignLayout at(font());
    for (QLabel* label : labels)
        at.Needs(label, 31);
    // Rows are 24 units apart: edit 8 starts at 11 + 24 * 7 = 179 and ends at 200, above the
    // buttons at 212.
    for (int k = 1; k <= kPresetCount; ++k) {
        at.Place(labels[k - 1], 11, 14 + 24 * (k - 1));
        at.Place(edits_[k - 1], 43, 11 + 24 * (k - 1), 118, 21);
    }
    at.Place(BtnOK, 8, 212, 75, 22);
    at.Place(BtnCancel, 86, 212, 75, 22);
    setFixedSize(at.Size(170, 243));

    // Edits 1 to 7, OK, Cancel, then edit 8.
    for (int k = 1; k < 7; ++k)
        setTabOrder(edits_[k - 1], edits_[k]);
    setTabOrder(edits_[6], BtnOK);
    setTabOrder(BtnOK, BtnCancel);
    setTabOrder(BtnCancel, edits_[7]);
    BtnOK->setDefault(true);

    connect(BtnOK, &QPushButton::clicked, this, &TFmSetNames::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFmSetNames::BtnCancelClick);
}

void TFmSetNames::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when the window is restored after being
    // minimised; filling the edits then would discard what was typed.
    if (!event->spontaneous()) FormShow();
}

void TFmSetNames::FormShow() {
    for (int n = 0; n < kPresetCount; ++n)
        edits_[n]->setText(NamePage().decode(state_.PresetNames[n]));
    edits_[0]->setFocus();
    CentreOnScreen(this);
}

void TFmSetNames::BtnOKClick() {
    // One code page is taken for the whole loop, so the bytes and the UTF-8 flag passed with them
    // agree for every preset.
    const CodePage page = NamePage();
    for (int n = 0; n < kPresetCount; ++n) {
        std::string bytes;
        // Text typed before the code page changed may have no bytes in it:
        // that preset keeps its name, as with an empty edit.
        if (page.encode(edits_[n]->text(), bytes))
            SetPresetName(state_, bytes, n, page.kind() == CodePageId::Utf8);
    }
    // The signal goes out after the loop, so a slot called directly finds all the names already
    // updated.
    emit namesStored();
    hide();
}

void TFmSetNames::BtnCancelClick() {
    hide();
}

CodePage TFmSetNames::NamePage() const {
    return CodePage(settings_.CodePage);
}

}  // namespace tallyrook::ui
