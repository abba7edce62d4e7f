#pragma once
// The conditions a tab's result is cut to beyond its search string (a column
// value chosen among the counts, a timeline bar's time range, the searches it
// refines), shown under the search box as one button each: a click on it,
// or Space, Enter or Delete while it has the focus, asks the window to take
// that condition away. Hidden while the tab has none.

#include <QWidget>

#include <vector>

#include "state/ResultCut.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace tallyrook::ui {

class ConditionStrip : public QWidget {
    Q_OBJECT

  public:
    explicit ConditionStrip(QWidget* parent = nullptr);

    // Shows `conditions` (ListConditions of the tab's cut), one button each.
    void showConditions(const std::vector<CutCondition>& conditions);
    const std::vector<CutCondition>& conditions() const { return conditions_; }
    // The button of condition i (BtnCondition0, ...), for the Tab key's cycle.
    QToolButton* button(size_t i) const { return i < buttons_.size() ? buttons_[i] : nullptr; }

  signals:
    void removeRequested(const tallyrook::CutCondition& condition);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QHBoxLayout* row_ = nullptr;
    QLabel* LblConditions = nullptr;
    std::vector<CutCondition> conditions_;
    std::vector<QToolButton*> buttons_;
};

}  // namespace tallyrook::ui
