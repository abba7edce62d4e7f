/*
 * Edits, through a reference, the settings object it was given. The handlers of font size, colour,
 * case and idle indexing write to settings_ at once, while separator, cache and code page wait in
 * the controls until BtnOKClick or BtnDefaultsClick stores them. FormShow copies the state into
 * the Saved fields when the program shows the dialog, and BtnCancelClick works from that copy, so
 * the controls must be loaded before the dialog appears. Separator edit and code page list are
 * tied together: the separator is decoded, checked and encoded in the page the list shows at that
 * moment.
 */
#include "ui/dialogs/TFmEnvirnoment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include "ui/common/CodePage.h"
#include "ui/common/DesignLayout.h"
#include "ui/dialogs/ColorBox.h"
#include "ui/dialogs/EncodableValidator.h"

namespace tallyrook::ui {

namespace {

// Defaults sets size 8 (list position 7), not the 9 that a load starts from.
constexpr int32_t kDefaultsFontListIndex = 7;

// The code page list: the single-byte pages, then UTF-8 for everything.
constexpr CodePageId kListedPages[] = {
    CodePageId::Windows1251, CodePageId::Koi8R,     CodePageId::Cp866,
    CodePageId::Windows1252, CodePageId::Iso8859_1, CodePageId::Utf8,
};

template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

}  // namespace

TFmEnvirnoment::TFmEnvirnoment(ConfigurableSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName("TFmEnvirnoment");
    setWindowTitle("Advanced Settings");
    // A fixed frame with only the close button in its title bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    // The controls must exist and the code page list must be filled before the settings can be
    // shown in them.
    BuildControls();
    ShowLoadedLook();
    ShowLoadedProcessing();
    ShowCacheButtons(0);  // "Memory" until the window's refresh says otherwise
}

void TFmEnvirnoment::BuildControls() {
    QFont plain = font();
    plain.setBold(false);  // explicit, so that the bold group titles do not pass it on
    QFont bold = plain;
    bold.setBold(true);

    GroupBox1 = Named(new QGroupBox("Envirnoment", this), "GroupBox1");
    auto* label1 = Named(new QLabel("Font Size:", GroupBox1), "Label1");
    CmBFontSize = Named(new QComboBox(GroupBox1), "CmBFontSize");
    auto* label2 = Named(new QLabel("Color:", GroupBox1), "Label2");
    ClBBackground = Named(new ColorBox(GroupBox1), "ClBBackground");

    GroupBox2 = Named(new QGroupBox("Processing", this), "GroupBox2");
    auto* label3 = Named(new QLabel("Column Separator (in log files):", GroupBox2), "Label3");
    EdtSeparator = Named(new QLineEdit(GroupBox2), "EdtSeparator");
    CBCS = Named(new QCheckBox("Case Sensitive Searching", GroupBox2), "CBCS");
    auto* label4 = Named(new QLabel("TR Cache:", GroupBox2), "Label4");
    RBSwapMemory = Named(new QRadioButton("Memory", GroupBox2), "RBSwapMemory");
    RBSwapHD = Named(new QRadioButton("Hard Drive", GroupBox2), "RBSwapHD");
    auto* label5 = Named(new QLabel("Code Page:", GroupBox2), "Label5");
    CmBCodePage = Named(new QComboBox(GroupBox2), "CmBCodePage");
    CmBCodePage->setToolTip("The code page of logs whose first line is not UTF-8");
    CBIndexWhenIdle =
        Named(new QCheckBox("Index the logs while idle", GroupBox2), "CBIndexWhenIdle");
    CBIndexWhenIdle->setToolTip(
        "While the window is idle, bring the indexes of the logs its tabs show up to date, so "
        "that searches read only what may hold their terms");

    BtnOK = Named(new QPushButton("OK", this), "BtnOK");
    BtnDefaults = Named(new QPushButton("Defaults", this), "BtnDefaults");
    BtnCancel = Named(new QPushButton("Cancel", this), "BtnCancel");

    for (QGroupBox* group : {GroupBox1, GroupBox2}) {
        group->setFont(bold);
        for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->setFont(plain);
    }
    // Each entry carries its CodePageId as item data, and ListedCodePage and ShowCodePage work by
    // that, so the order and wording of the entries do not matter to them.
    for (CodePageId page : kListedPages)
        CmBCodePage->addItem(
            page == CodePageId::Utf8 ? QString("UTF-8 only") : CodePage(page).name(),
            static_cast<int>(page));
    // The page is asked for through a callback, so the validator follows a new choice in the list
    // without being replaced.
    EdtSeparator->setValidator(new EncodableValidator(
        EncodableValidator::Rule::FirstCharacterByte, [this] { return ListedCodePage(); },
        EdtSeparator));

    DesignLayout at(plain);
    at.Needs(label1, 94);
    at.Needs(label3, 150);
    at.Needs(CBCS, 142);
    at.Needs(label4, 55);
    at.Needs(RBSwapMemory, 64);
    at.Needs(RBSwapHD, 73);
    at.Needs(label5, 55);
    at.Needs(CmBCodePage, 137);
    at.Needs(CBIndexWhenIdle, 195);
    at.Needs(ClBBackground, 82);
    at.Place(GroupBox1, 8, 5, 231, 91);
    at.Place(label1, 43, 27);
    at.Place(CmBFontSize, 141, 24, 40, 21);
    at.Place(label2, 43, 51);
    at.Place(ClBBackground, 141, 48, 82, 22);
    at.Place(GroupBox2, 8, 104, 232, 175);
    at.Place(label3, 19, 24);
    at.Place(EdtSeparator, 173, 20, 40, 21);
    at.Place(CBCS, 20, 55, 142, 17);
    at.Place(label4, 19, 88);
    at.Place(RBSwapMemory, 78, 88, 65, 17);
    at.Place(RBSwapHD, 142, 88, 73, 17);
    at.Place(label5, 19, 120);
    at.Place(CmBCodePage, 78, 116, 137, 21);
    at.Place(CBIndexWhenIdle, 20, 148, 195, 17);
    at.Place(BtnOK, 8, 288, 75, 22);
    at.Place(BtnDefaults, 86, 288, 75, 22);
    at.Place(BtnCancel, 164, 288, 75, 22);
    setFixedSize(at.Size(247, 318));

    // Tab order: group 1, OK, Cancel, Defaults, group 2.
    QWidget* order[] = {CmBFontSize, ClBBackground, BtnOK,          BtnCancel,
                        BtnDefaults, EdtSeparator,  RBSwapMemory,   RBSwapHD,
                        CBCS,        CmBCodePage,   CBIndexWhenIdle};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    BtnOK->setDefault(true);

    // activated fires only when the user picks an entry, so filling the list or calling
    // SetFontList does not run the handler.
    connect(CmBFontSize, &QComboBox::activated, this, &TFmEnvirnoment::CmBFontSizeChange);
    connect(ClBBackground, &ColorBox::colorChosen, this, &TFmEnvirnoment::ClBBackgroundChange);
    // toggled also fires when code changes the box, so a setChecked during a load, Cancel or
    // Defaults can run these two handlers as well.
    connect(CBCS, &QCheckBox::toggled, this, &TFmEnvirnoment::CBCSClick);
    connect(CBIndexWhenIdle, &QCheckBox::toggled, this, &TFmEnvirnoment::CBIndexWhenIdleClick);
    connect(BtnOK, &QPushButton::clicked, this, &TFmEnvirnoment::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFmEnvirnoment::BtnCancelClick);
    connect(BtnDefaults, &QPushButton::clicked, this, &TFmEnvirnoment::BtnDefaultsClick);
}

void TFmEnvirnoment::ShowLoadedLook() {
    // Clearing first keeps a second load from doubling the entries. Position p then holds the size
    // kMinFontSize + p.
    CmBFontSize->clear();
    for (int32_t size = kMinFontSize; size <= kMaxFontSize; ++size)
        CmBFontSize->addItem(QString::number(size));
    SetFontList(settings_.FontListIndex);
    ClBBackground->setColor(settings_.BackgroundColor);
}

void TFmEnvirnoment::ShowLoadedProcessing() {
    // The code page goes first, because ShowSeparator decodes the byte in whatever page the list
    // shows.
    ShowCodePage(settings_.CodePage);
    ShowSeparator(settings_.Separator);
    CBCS->setChecked(settings_.CaseSensitivity);
    // settings_ already holds this value, so if toggled runs the handler, it returns without a
    // signal.
    CBIndexWhenIdle->setChecked(settings_.IndexWhenIdle);
}

void TFmEnvirnoment::ShowCacheType() {
    ShowCacheButtons(settings_.CacheType);
}

void TFmEnvirnoment::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Restoring a minimised window is a spontaneous show and must not overwrite the saved values,
    // or Cancel would go back to a later state.
    if (!event->spontaneous()) FormShow();
}

void TFmEnvirnoment::FormShow() {
    SavedColor = ClBBackground->color();
    SavedFontSize = FontSizeAt(CmBFontSize->currentIndex());
    SavedSeparator = EditedSeparator();
    SavedCaseSensitivity = settings_.CaseSensitivity;
    SavedIndexWhenIdle = settings_.IndexWhenIdle;
    // With neither button checked, SavedCacheType keeps its earlier value.
    if (RBSwapMemory->isChecked()) SavedCacheType = 0;
    if (RBSwapHD->isChecked()) SavedCacheType = 1;
    SavedCodePage = ListedCodePage().kind();
    CentreOnScreen(this);
}

void TFmEnvirnoment::CmBFontSizeChange() {
    settings_.FontListIndex = CmBFontSize->currentIndex();
    settings_.Views.FontSize = FontSizeAt(settings_.FontListIndex);
    emit lookChanged();
}

void TFmEnvirnoment::ClBBackgroundChange() {
    settings_.BackgroundColor = ClBBackground->color();
    settings_.Views.BackgroundColor = settings_.BackgroundColor;
    emit lookChanged();
}

void TFmEnvirnoment::CBCSClick() {
    settings_.CaseSensitivity = CBCS->isChecked();
}

void TFmEnvirnoment::CBIndexWhenIdleClick() {
    // Some callers run this right after toggled has already done so; the comparison keeps
    // indexWhenIdleChanged to one signal per real change.
    if (settings_.IndexWhenIdle == CBIndexWhenIdle->isChecked()) return;
    settings_.IndexWhenIdle = CBIndexWhenIdle->isChecked();
    emit indexWhenIdleChanged();
}

void TFmEnvirnoment::BtnOKClick() {
    if (RBSwapMemory->isChecked()) settings_.CacheType = 0;
    if (RBSwapHD->isChecked()) settings_.CacheType = 1;
    settings_.CaseSensitivity = CBCS->isChecked();
    CBIndexWhenIdleClick();
    // This line and the next read the same listed page, so a separator typed here is stored as its
    // byte in the page stored with it. The signal follows once all values are in place.
    settings_.Separator = EditedSeparator();
    settings_.CodePage = ListedCodePage().kind();
    emit processingApplied();
    hide();
}

void TFmEnvirnoment::BtnCancelClick() {
    // The saved value is a size while the list works by position, hence the subtraction:
    // kMinFontSize itself is position 0.
    SetFontList(SavedFontSize - kMinFontSize);
    ClBBackground->setColor(SavedColor);
    // Page before separator, since the saved byte has to be decoded in the page that was listed
    // when it was saved.
    ShowCodePage(SavedCodePage);
    ShowSeparator(SavedSeparator);
    settings_.FontListIndex = CmBFontSize->currentIndex();
    settings_.BackgroundColor = SavedColor;
    settings_.Views = {SavedColor, SavedFontSize};
    emit lookChanged();
    settings_.CaseSensitivity = SavedCaseSensitivity;
    CBCS->setChecked(SavedCaseSensitivity);
    CBIndexWhenIdle->setChecked(SavedIndexWhenIdle);
    // setChecked emits toggled only on a change. This call covers a box that already matched; if
    // toggled has just run the handler, it does nothing.
    CBIndexWhenIdleClick();
    ShowCacheButtons(SavedCacheType);
    hide();
}

void TFmEnvirnoment::BtnDefaultsClick() {
    EdtSeparator->setText("\t");
    SetFontList(kDefaultsFontListIndex);
    ClBBackground->setColor(kClBtnFace);
    CBCS->setChecked(true);
    CBIndexWhenIdle->setChecked(true);
    CBIndexWhenIdleClick();
    settings_.Separator = '\t';
    settings_.CacheType = 1;
    ShowCacheButtons(1);
    ShowCodePage(kLegacyCodePage);
    settings_.CodePage = kLegacyCodePage;
    settings_.FontListIndex = kDefaultsFontListIndex;
    settings_.BackgroundColor = kClBtnFace;
    settings_.Views = {kClBtnFace, FontSizeAt(kDefaultsFontListIndex)};
    emit lookChanged();
    settings_.CaseSensitivity = true;
    // The dialog stays open and the Saved fields are untouched, so a Cancel afterwards still
    // returns to the font size and colour from before Defaults.
    emit processingApplied();
}

CodePage TFmEnvirnoment::ListedCodePage() const {
    const QVariant page = CmBCodePage->currentData();
    // With no entry selected, currentData is invalid and kLegacyCodePage stands in.
    return page.isValid() ? CodePage(static_cast<CodePageId>(page.toInt()))
                          : CodePage(kLegacyCodePage);
}

void TFmEnvirnoment::ShowCodePage(CodePageId page) {
    // findData gives -1 for a page that is not in the list; that clears the selection, and
    // ListedCodePage then answers kLegacyCodePage.
    CmBCodePage->setCurrentIndex(CmBCodePage->findData(static_cast<int>(page)));
}

void TFmEnvirnoment::ShowSeparator(char separator) {
    // 0 means no separator and shows as an empty field, which EditedSeparator turns back into 0.
    // The view is given its length of 1 because a lone char has no terminator.
    EdtSeparator->setText(
        separator == 0 ? QString() : ListedCodePage().decode(std::string_view(&separator, 1)));
}

char TFmEnvirnoment::EditedSeparator() const {
    if (EdtSeparator->text().isEmpty()) return 0;
    char byte;
    // Only the first character counts. One that has no single byte in the
    // code page (the list changed since it was typed) leaves the separator.
    return EncodableValidator::FirstByte(EdtSeparator->text(), ListedCodePage(), byte)
               ? byte
               : settings_.Separator;
}

void TFmEnvirnoment::ShowCacheButtons(uint8_t cacheType) {
    // Radio buttons in the same group box exclude each other, so checking one unchecks the other.
    if (cacheType == 0) RBSwapMemory->setChecked(true);
    if (cacheType == 1) RBSwapHD->setChecked(true);
}

void TFmEnvirnoment::SetFontList(int32_t position) {
    // An index of -1 selects nothing, so a stored position below 0 or past the last entry leaves
    // the field blank.
    CmBFontSize->setCurrentIndex(position >= 0 && position < CmBFontSize->count() ? position : -1);
}

}  // namespace tallyrook::ui
