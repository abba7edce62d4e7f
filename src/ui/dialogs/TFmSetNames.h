#pragma once
// "Preset Names": renames the eight presets. A name is stored as its first
// four characters with the Latin letters upper-cased, to fit the narrow
// preset buttons. The edits are filled afresh each time the dialog is shown;
// OK stores all eight, Cancel and the close button store nothing.

#include <QDialog>

#include <array>

#include "config/Settings.h"
#include "state/ViewState.h"

class QLineEdit;
class QPushButton;

namespace tallyrook::ui {

class CodePage;

class TFmSetNames : public QDialog {
    Q_OBJECT

  public:
    // state and settings belong to the main window; names are held in the
    // code page of the settings.
    TFmSetNames(ViewState& state, const ConfigurableSettings& settings, QWidget* parent = nullptr);

    void BtnOKClick();
    void BtnCancelClick();

  signals:
    // OK stored the names: the window refreshes its controls.
    void namesStored();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow();
    CodePage NamePage() const;

    ViewState& state_;
    const ConfigurableSettings& settings_;
    std::array<QLineEdit*, kPresetCount> edits_{};
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
};

}  // namespace tallyrook::ui
