#pragma once
// The timeline strip: the kept lines of a tab's result per time bucket, as a
// bar chart over the tab's view (times from the start of column 0). The
// counting runs on a worker thread. A click on a bar asks the window to open
// that bucket's lines in a new tab. A result without times shows a note.

#include <QWidget>

#include <cstdint>

#include "engine/SearchRun.h"
#include "state/TabTimeline.h"
#include "ui/common/OneWorker.h"

class QChartView;
class QLabel;

namespace tallyrook::ui {

class TimelineStrip : public QWidget {
    Q_OBJECT

  public:
    explicit TimelineStrip(QWidget* parent = nullptr);

    // Counts what `input` keeps (tab: the tab it came from); what was shown
    // goes at once. Without an input the strip says there is no result.
    void count(uint8_t tab, const RunInput* input, CodePageId legacy);
    const TabTimeline& shown() const { return timeline_; }
    bool counting() const { return worker_.Busy(); }

  signals:
    // A bar was clicked: the lines of [start, start + seconds) of the tab.
    void bucketChosen(uint8_t tab, int64_t start, int64_t seconds);
    void timelineShown();  // tests wait for it

  private:
    void Show(TabTimeline timeline);

    QLabel* LblTimeline = nullptr;
    QChartView* ChartTimeline = nullptr;
    OneWorker worker_{this};
    TabTimeline timeline_;
    uint8_t tab_ = 0;
};

}  // namespace tallyrook::ui
