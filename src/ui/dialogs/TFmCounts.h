#pragma once
// The counts view of a tab's result: the values one column holds among the
// lines the tab's search keeps, most frequent first, as a table and as a
// horizontal bar chart of the top values. The counting runs on a worker
// thread; a new count or closing the view cancels the one under way.
// Choosing a value (a double click or Enter on its row, or a click on its
// bar) asks the window to refine the result into a new tab, with the value as
// a term every line must hold.

#include <QDialog>

#include <cstdint>

#include "engine/SearchRun.h"
#include "state/TabCounts.h"
#include "ui/common/OneWorker.h"

class QLabel;
class QTableWidget;

class QChartView;

namespace tallyrook::ui {

class TFmCounts : public QDialog {
    Q_OBJECT

  public:
    // Values listed in the table, and bars in the chart.
    static constexpr size_t kListed = 1000;
    static constexpr int kBars = 20;

    explicit TFmCounts(QWidget* parent = nullptr);
    ~TFmCounts() override;

    // Counts `column` over what `input` keeps (tab: the tab it came from;
    // heading: how the column is named). What was shown goes at once.
    void count(uint8_t tab, const RunInput& input, int column, const QString& heading,
               CodePageId legacy);
    bool counting() const { return !shown_; }
    uint8_t tab() const { return tab_; }
    int column() const { return column_; }

  signals:
    void valueChosen(uint8_t tab, int column, const QString& value);
    // The counts are shown (tests wait for it).
    void countsShown();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Show(const TabCounts& counts);
    void Choose(int row);

    QLabel* LblCounts = nullptr;
    QTableWidget* GridValues = nullptr;
    QChartView* ChartValues = nullptr;
    OneWorker worker_{this};
    bool shown_ = true;
    uint8_t tab_ = 0;
    int column_ = 0;
    QString heading_;
    std::vector<QString> values_;  // per table row
};

}  // namespace tallyrook::ui
