#pragma once
// "Advanced Settings": the font size and background colour of the result
// views, the column separator, case-sensitive searching, where a run keeps its
// lines, the code page of logs that are not UTF-8, and indexing the logs while
// the window is idle.
//
// Font size, colour, case sensitivity and indexing take effect at once; separator,
// cache and code page on OK. Cancel takes back what took effect at once since
// the dialog was shown and sets every control back to that moment. The
// title-bar close button only hides the dialog. Nothing here writes a file.

#include <QDialog>

#include <cstdint>

#include "base/CodePages.h"
#include "config/Settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tallyrook::ui {

class CodePage;
class ColorBox;

class TFmEnvirnoment : public QDialog {
    Q_OBJECT

  public:
    // settings: the main window's. The colour picker and the font-size list
    // are its BackgroundColor and FontListIndex; what the views show is its
    // Views, which the window applies on lookChanged.
    explicit TFmEnvirnoment(ConfigurableSettings& settings, QWidget* parent = nullptr);

    // What a load writes into the dialog. First the font-size list, filled
    // afresh, and the colour picker, from the settings.
    void ShowLoadedLook();
    // Then, once the load has run to its end, the separator edit, the case
    // check box and the code page list.
    void ShowLoadedProcessing();
    // The main window's refresh sets the cache buttons from CacheType; a value
    // other than 0 and 1 leaves them as they are.
    void ShowCacheType();

    // The handlers of the controls, as a click runs them.
    void CmBFontSizeChange();
    void ClBBackgroundChange();
    void CBCSClick();
    void CBIndexWhenIdleClick();
    void BtnOKClick();
    void BtnCancelClick();
    void BtnDefaultsClick();

  signals:
    // settings.Views changed: the window shows the font size on the result
    // views and the colour on them and on its two edits.
    void lookChanged();
    // OK or Defaults stored the separator, the cache type and the code page.
    void processingApplied();
    // settings.IndexWhenIdle changed: the window starts or stops indexing.
    void indexWhenIdleChanged();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    void FormShow();
    // The code page chosen in the list (not yet applied before OK).
    CodePage ListedCodePage() const;
    void ShowCodePage(CodePageId page);
    void ShowSeparator(char separator);
    char EditedSeparator() const;
    void ShowCacheButtons(uint8_t cacheType);
    void SetFontList(int32_t position);

    ConfigurableSettings& settings_;

    // The values at the moment the dialog was shown, for Cancel.
    uint32_t SavedColor = kClBtnFace;
    int32_t SavedFontSize = kStartFontSize;
    char SavedSeparator = '\t';
    uint8_t SavedCacheType = 0;
    bool SavedCaseSensitivity = true;
    bool SavedIndexWhenIdle = true;
    CodePageId SavedCodePage = kLegacyCodePage;

    QGroupBox* GroupBox1 = nullptr;
    QComboBox* CmBFontSize = nullptr;
    ColorBox* ClBBackground = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* EdtSeparator = nullptr;
    QCheckBox* CBCS = nullptr;
    QCheckBox* CBIndexWhenIdle = nullptr;
    QRadioButton* RBSwapMemory = nullptr;
    QRadioButton* RBSwapHD = nullptr;
    QComboBox* CmBCodePage = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnDefaults = nullptr;
    QPushButton* BtnCancel = nullptr;
};

}  // namespace tallyrook::ui
