/*
 * Runs a count on a worker and turns its result into a sentence, a table and a bar chart. count
 * clears the old result and starts the work; Show receives the TabCounts, fills the widgets and
 * ends with countsShown. Table rows and bars both lead to Choose, which looks the value up in
 * values_ by table row and emits valueChosen with the tab and column remembered from count.
 * values_ must therefore keep the order of the table rows.
 */
#include "ui/dialogs/TFmCounts.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QMetaObject>
#include <QTableWidget>
#include <QVBoxLayout>

#include <QValueAxis>
#include "ui/common/ChartSwap.h"
#include "ui/common/CountAxis.h"

namespace tallyrook::ui {
namespace {

// How a value is shown: the empty value of lines without the column gets a
// word, in italics, since an empty cell would look like nothing.
QString Shown(const QString& value) {
    return value.isEmpty() ? QObject::tr("(empty)") : value;
}

}  // namespace

TFmCounts::TFmCounts(QWidget* parent) : QDialog(parent) {
    setObjectName("TFmCounts");
    setWindowTitle(tr("Counts"));
    resize(760, 760);
    auto* layout = new QVBoxLayout(this);
    LblCounts = new QLabel(this);
    LblCounts->setObjectName("LblCounts");
    LblCounts->setWordWrap(true);
    LblCounts->setTextFormat(Qt::PlainText);
    layout->addWidget(LblCounts);

    ChartValues = new QChartView(this);
    ChartValues->setObjectName("ChartValues");
    ChartValues->setRenderHint(QPainter::Antialiasing);
    // Room for a label beside each of the top bars.
    ChartValues->setMinimumHeight(440);
    layout->addWidget(ChartValues, 3);

    GridValues = new QTableWidget(0, 2, this);
    GridValues->setObjectName("GridValues");
    GridValues->setHorizontalHeaderLabels({tr("Value"), tr("Lines")});
    GridValues->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    GridValues->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    GridValues->verticalHeader()->setVisible(false);
    GridValues->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridValues->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridValues->setSelectionMode(QAbstractItemView::SingleSelection);
    GridValues->setToolTip(
        tr("Double-click a value (or press Enter on it) to show its lines "
           "in a new tab"));
    connect(GridValues, &QTableWidget::cellActivated, this, [this](int row, int) { Choose(row); });
    layout->addWidget(GridValues, 2);
}

TFmCounts::~TFmCounts() = default;

void TFmCounts::closeEvent(QCloseEvent* event) {
    // Once the worker is stopped, Show may not run for this count, so shown_ is set here;
    // otherwise counting() could keep returning true for a closed view.
    worker_.Stop();
    shown_ = true;
    QDialog::closeEvent(event);
}

void TFmCounts::count(uint8_t tab, const RunInput& input, int column, const QString& heading,
                      CodePageId legacy) {
    // Remembered for Choose and for the texts Show builds, as the worker hands back only the
    // counts.
    tab_ = tab;
    column_ = column;
    heading_ = heading;
    shown_ = false;
    // With values_ empty, Choose ignores a row activated while the new count runs.
    values_.clear();
    GridValues->setRowCount(0);
    SwapChart(ChartValues, new QChart());
    LblCounts->setText(tr("%1: counting..").arg(heading));
    worker_.Start<TabCounts>(
        [input, column, legacy](const std::atomic<bool>* cancel) {
            // The captured input is const inside this lambda, so a copy takes the cancel flag that
            // CountOnTab is given to watch.
            RunInput in = input;
            in.Cancel = cancel;
            return CountOnTab(std::move(in), column, legacy, kListed);
        },
        [this](TabCounts counts) { Show(counts); });
}

void TFmCounts::Show(const TabCounts& counts) {
    shown_ = true;
    QString text;
    if (!counts.Completed) {
        text = tr("%1: the count was stopped.").arg(heading_);
    } else {
        text = tr("%1: %2 in %3")
                   .arg(heading_,
                        counts.Distinct == 1 ? tr("1 value") : tr("%1 values").arg(counts.Distinct),
                        counts.Lines == 1 ? tr("1 line") : tr("%1 lines").arg(counts.Lines));
        // Distinct counts the different values, while Values holds only the listed ones: with 2500
        // distinct and 1000 listed, the text says "2500 values" and adds the note on the 1000 most
        // frequent.
        if (counts.Distinct > counts.Values.size())
            text += tr(" (the %1 most frequent listed)").arg(counts.Values.size());
    }
    for (const std::string& problem : counts.Problems)
        text += "\n" + QString::fromStdString(problem);
    LblCounts->setText(text);

    GridValues->setRowCount(static_cast<int>(counts.Values.size()));
    values_.clear();
    values_.reserve(counts.Values.size());
    for (size_t i = 0; i < counts.Values.size(); ++i) {
        const QString value = QString::fromStdString(counts.Values[i].Text);
        // The raw value is kept, not the shown word, so that choosing the "(empty)" row emits an
        // empty string.
        values_.push_back(value);
        auto* name = new QTableWidgetItem(Shown(value));
        if (value.isEmpty()) {
            QFont italic = name->font();
            italic.setItalic(true);
            name->setFont(italic);
        }
        auto* lines = new QTableWidgetItem(QString::number(counts.Values[i].Count));
        lines->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        GridValues->setItem(static_cast<int>(i), 0, name);
        GridValues->setItem(static_cast<int>(i), 1, lines);
    }

    // The top values as bars, the most frequent at the top.
    auto* chart = new QChart();
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    const int bars = std::min<int>(kBars, static_cast<int>(counts.Values.size()));
    if (bars > 0) {
        auto* set = new QBarSet(tr("Lines"));
        QStringList categories;
        // A horizontal bar chart draws its first category at the bottom, so the rows go in
        // backwards. With 3 bars, row 2 goes in first, labelled "3.", and row 0 last, at the top.
        for (int i = bars - 1; i >= 0; --i) {
            *set << static_cast<qreal>(counts.Values[i].Count);
            // Categories must differ: a value shown twice gets its rank.
            categories << QStringLiteral("%1. %2").arg(i + 1).arg(Shown(values_[i]).left(32));
        }
        // Turns a bar index back into a table row: with 3 bars, index 2 is row 0 and index 0 is
        // row 2. bars is captured by value because Show has returned by the time a click comes.
        connect(set, &QBarSet::clicked, this,
                [this, bars](int index) { Choose(bars - 1 - index); });
        auto* series = new QHorizontalBarSeries();
        series->append(set);
        chart->addSeries(series);
        auto* names = new QBarCategoryAxis();
        names->append(categories);
        // Whole names: the chart gives the axis room for them, not "…".
        names->setTruncateLabels(false);
        QFont small = names->labelsFont();
        // A font sized in pixels reports -1 here and is left alone, as is one of 8 points or less.
        if (small.pointSizeF() > 8) small.setPointSizeF(small.pointSizeF() - 1);
        names->setLabelsFont(small);
        chart->addAxis(names, Qt::AlignLeft);
        series->attachAxis(names);
        // The values come with the most frequent first, so the front one sets the scale for the
        // whole chart.
        auto* numbers = CountAxis(static_cast<double>(counts.Values.front().Count));
        chart->addAxis(numbers, Qt::AlignBottom);
        series->attachAxis(numbers);
    }
    SwapChart(ChartValues, chart);
    emit countsShown();
}

void TFmCounts::Choose(int row) {
    if (row < 0 || row >= static_cast<int>(values_.size())) return;
    emit valueChosen(tab_, column_, values_[static_cast<size_t>(row)]);
}

}  // namespace tallyrook::ui
