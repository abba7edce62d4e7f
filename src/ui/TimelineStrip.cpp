/*
 * Counts a result's lines per time bucket on a worker and draws them as a clickable bar chart.
 * count() empties the strip, then hands a copy of the input to the worker; Show() receives the
 * timeline, writes the note above the chart and builds the bars. The bars carry only an index, so
 * clicks and tool tips look up their times in timeline_, which must match the chart on show. Both
 * ways through end in timelineShown: at once without an input, otherwise when the count has been
 * shown.
 */
#include "ui/TimelineStrip.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QVBoxLayout>

#include <QValueAxis>

#include <algorithm>
#include "ui/common/ChartSwap.h"
#include "ui/common/CountAxis.h"

namespace tallyrook::ui {
namespace {

// How long a bucket is, in words.
QString SizeText(int64_t seconds) {
    // The largest unit that divides evenly wins: 172800 gives "2 d", 90000 gives "25 h" and 5400
    // gives "90 min".
    if (seconds % 86400 == 0) return QObject::tr("%1 d").arg(seconds / 86400);
    if (seconds % 3600 == 0) return QObject::tr("%1 h").arg(seconds / 3600);
    return QObject::tr("%1 min").arg(seconds / 60);
}

// Time labels along the axis: as many as fit side by side at this width.
size_t TickRoom(int width, const QFont& font) {
    const int label = QFontMetrics(font).horizontalAdvance(QStringLiteral("03-14 00:00")) + 24;
    // With labels 100 pixels wide, a width of 800 gives 8, while 150 is raised to 2 and 3000 is
    // held at 12.
    return static_cast<size_t>(std::clamp(width / std::max(label, 1), 2, 12));
}

}  // namespace

TimelineStrip::TimelineStrip(QWidget* parent) : QWidget(parent) {
    setObjectName("TimelineStrip");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    LblTimeline = new QLabel(this);
    LblTimeline->setObjectName("LblTimeline");
    LblTimeline->setTextFormat(Qt::PlainText);
    layout->addWidget(LblTimeline);
    ChartTimeline = new QChartView(this);
    ChartTimeline->setObjectName("ChartTimeline");
    ChartTimeline->setMinimumHeight(120);
    ChartTimeline->setToolTip(tr("Click a bar to show its lines in a new tab"));
    layout->addWidget(ChartTimeline, 1);
}

// The tab number and the timeline change together, so a click on an old bar finds no bucket
// instead of pairing an old time with the new tab.
void TimelineStrip::count(uint8_t tab, const RunInput* input, CodePageId legacy) {
    tab_ = tab;
    timeline_ = TabTimeline{};
    SwapChart(ChartTimeline, new QChart());
    if (!input) {
        worker_.Stop();
        LblTimeline->setText(tr("This tab shows no result yet."));
        emit timelineShown();
        return;
    }
    LblTimeline->setText(tr("counting.."));
    worker_.Start<TabTimeline>(
        [in = *input, legacy](const std::atomic<bool>* cancel) {
            // The copy may carry the Cancel pointer of the run it came from; this count has to
            // obey the worker's flag instead.
            RunInput run = in;
            run.Cancel = cancel;
            return TimelineOnTab(std::move(run), legacy);
        },
        [this](TabTimeline timeline) { Show(std::move(timeline)); });
}

// The timeline is stored before the chart is built, because the bar handlers read it long after
// this returns.
void TimelineStrip::Show(TabTimeline timeline) {
    timeline_ = std::move(timeline);
    QString text;
    if (!timeline_.Completed) {
        text = tr("The timeline was not counted to its end.");
    } else if (timeline_.Counts.empty()) {
        text =
            tr("No line of this result starts with a time (YYYY-MM-DD HH:MM:SS in column 0): "
               "there is no timeline to show.");
    } else {
        // This is the end of the last bucket, not its start: six buckets of 600 seconds from 10:00
        // read "to 11:00".
        const CivilSeconds last = timeline_.First + static_cast<int64_t>(timeline_.Counts.size()) *
                                                        timeline_.BucketSeconds;
        text = tr("Lines per %1 from %2 to %3")
                   .arg(SizeText(timeline_.BucketSeconds),
                        QString::fromStdString(FormatCivil(timeline_.First)),
                        QString::fromStdString(FormatCivil(last)));
        if (timeline_.Untimed) text += tr("; lines without a time: %1").arg(timeline_.Untimed);
    }
    for (const std::string& problem : timeline_.Problems)
        text += "\n" + QString::fromStdString(problem);
    LblTimeline->setText(text);

    auto* chart = new QChart();
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 0, 0, 0));
    // Only the counts decide whether bars are drawn, so a count that was cut short still shows
    // those it has.
    if (!timeline_.Counts.empty()) {
        auto* set = new QBarSet(tr("Lines"));
        for (size_t i = 0; i < timeline_.Counts.size(); ++i)
            *set << static_cast<qreal>(timeline_.Counts[i]);
        // With buckets of 600 seconds from 10:00, bar 3 sends 10:30 and 600, which stands for the
        // lines from 10:30 up to but not including 10:40.
        connect(set, &QBarSet::clicked, this, [this](int index) {
            if (index < 0 || static_cast<size_t>(index) >= timeline_.Counts.size()) return;
            emit bucketChosen(tab_, timeline_.First + index * timeline_.BucketSeconds,
                              timeline_.BucketSeconds);
        });
        connect(set, &QBarSet::hovered, this, [this](bool on, int index) {
            if (!on || index < 0 || static_cast<size_t>(index) >= timeline_.Counts.size()) {
                ChartTimeline->setToolTip(tr("Click a bar to show its lines in a new tab"));
                return;
            }
            const CivilSeconds start = timeline_.First + index * timeline_.BucketSeconds;
            const int64_t lines = timeline_.Counts[static_cast<size_t>(index)];
            ChartTimeline->setToolTip(
                tr("%1: %2").arg(QString::fromStdString(FormatCivil(start)),
                                 lines == 1 ? tr("1 line") : tr("%1 lines").arg(lines)));
        });
        auto* series = new QBarSeries();
        // Full width leaves no gaps, so the bars' edges meet at the half positions the time axis
        // counts on.
        series->setBarWidth(1.0);
        series->append(set);
        chart->addSeries(series);
        // Bar i stands over [i - 0.5, i + 0.5): the axis's times are labelled
        // at round times (hours, days) where they fall among the bars.
        auto* times = new QCategoryAxis();
        times->setObjectName("AxisTimes");
        const double bars = static_cast<double>(timeline_.Counts.size());
        times->setRange(-0.5, bars - 0.5);
        times->setStartValue(-0.501);  // below a tick at the first bar's start
        times->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        times->setGridLineVisible(false);
        // Tick positions count bars from the left edge of the first one, hence the shift by half:
        // a tick at 6 bars lands on 5.5, where bar 6 begins.
        for (const TimelineTick& tick :
             TimelineTicks(timeline_, TickRoom(ChartTimeline->width(), times->labelsFont())))
            times->append(QString::fromStdString(tick.Label), tick.Bars - 0.5);
        // An axis must belong to the chart before a series can be attached to it.
        chart->addAxis(times, Qt::AlignBottom);
        series->attachAxis(times);
        // The maximum can be dereferenced because this branch has at least one count.
        auto* numbers = CountAxis(static_cast<double>(
            *std::max_element(timeline_.Counts.begin(), timeline_.Counts.end())));
        chart->addAxis(numbers, Qt::AlignLeft);
        series->attachAxis(numbers);
    }
    // The view gets the new chart once it is complete; without counts it is an empty one.
    SwapChart(ChartTimeline, chart);
    emit timelineShown();
}

}  // namespace tallyrook::ui
