#pragma once
// The column panel at the right edge of the main window: a row per column
// (check box CB0..CB31 that shows or hides it, sort buttons TBDn0..TBDn31 and
// TBUp0..TBUp31) and the strip Panel1 of preset buttons BtnSet1..BtnSet8 over
// the picture ImSet that frames the selected preset.
//
// From the keyboard the panel is two stops of the Tab key: the rows, where
// the arrow keys move between the check boxes and sort buttons, and the
// preset buttons, where they move between the presets; each stop is the
// control that last had the focus in it. A frame marks the focused control.
//
// The panel works on the main window's view state and Show button state
// through the commands of state/PresetCommands.h and tells the window what
// to do next by its signals; it never starts a search run itself.

#include <QWidget>

#include <array>

#include "state/PresetCommands.h"
#include "state/ViewState.h"
#include "ui/common/CodePage.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace tallyrook::ui {

class ColumnPanel : public QWidget {
    Q_OBJECT

  public:
    // state and showButton belong to the main window and outlive the panel.
    // The panel has a fixed size: the window keeps it against its top right
    // corner, and when the window is lower the lower rows are cut off.
    ColumnPanel(ViewState& state, ShowButtonState& showButton, QWidget* parent = nullptr);

    // Decoding of the column names (the current tab's source) and of the
    // preset names (the settings file). Both take effect at the next Refresh.
    void setColumnCodePage(const CodePage& codePage) { columnCodePage_ = codePage; }
    void setPresetCodePage(const CodePage& codePage) { presetCodePage_ = codePage; }

    // The panel's share of UpdateInterface: preset captions, column captions,
    // checked states from the current tab's preset, AdjustCB, and last of all
    // ShownPreset := the tab's preset. Every check box that changes its state
    // here goes through SwitchColumn, as a click would. The window shows its
    // own state-bound controls first and calls this last.
    void Refresh();

    // Draws the preset marker at the current tab's preset and enables exactly
    // the rows 0 to MaxColumn; all 32 rows stay visible.
    void AdjustCB();

  signals:
    // A column check box changed its checked state, by a click or by a
    // refresh, and SwitchColumn has been applied: the Show button's caption
    // may now read "Apply". Also emitted during Refresh, so a slot must not
    // refresh the panel.
    void viewChanged();

    // A preset button switched the current tab to preset `preset` (0..7) and
    // the Show button now reads "Apply". The window refreshes its controls
    // (UpdateInterface, which ends with Refresh) and shows the caption. Not
    // emitted for the preset that is already selected.
    void presetChosen(int preset);

    // A sort button stored a sort by `column` in `order` (0 ascending, 1
    // descending) in the current tab, and the tab has a source: the window
    // runs the search now. Without a source the request stays pending in the
    // tab and nothing is emitted. A sort button pressed with Shift, or the
    // row's context menu, sorts the column's values as numbers.
    void sortRequested(int column, int order);

    // The row's context menu asked for the counts of the column's values in
    // the current tab's result.
    void countsRequested(int column);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void RequestSort(int column, uint8_t order, bool numeric);
    // The control at row `row`, place `place` (0 the check box, 1 the down
    // arrow, 2 the up arrow).
    QWidget* RowControl(int row, int place) const;
    // `w` becomes its group's one stop of the Tab key; the mark moves to it.
    void FocusCame(QWidget* w);
    // An arrow key on `w`: the focus moves within its group; false when the
    // key is no arrow or `w` no control of the panel.
    bool MoveFocus(QWidget* w, int key);
    void ShowRowMenu(int column, const QPoint& at);

    void BuildRows(const QFont& boxFont, int boxWidth, int downLeft, int upLeft);
    void BuildPresetStrip(const QRect& geometry);
    void UpdateButtonBorders();

    ViewState& state_;
    ShowButtonState& showButton_;
    CodePage columnCodePage_;
    CodePage presetCodePage_;

    std::array<QCheckBox*, kColumnCount> columnBoxes_{};
    std::array<QToolButton*, kColumnCount> downButtons_{};
    std::array<QToolButton*, kColumnCount> upButtons_{};
    std::array<QPushButton*, kPresetCount> presetButtons_{};
    QWidget* presetStrip_ = nullptr;
    QLabel* marker_ = nullptr;
    QWidget* focusMark_ = nullptr;
    QWidget* rowStop_ = nullptr;     // the rows' control in the Tab key's cycle
    QWidget* presetStop_ = nullptr;  // the preset buttons' one
    // The keyboard modifiers of the last press on a sort button: its clicked
    // signal does not carry them.
    Qt::KeyboardModifiers sortModifiers_;
};

}  // namespace tallyrook::ui
