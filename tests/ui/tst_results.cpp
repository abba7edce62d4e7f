// Commands over a tab's result: the counts view of a column, opened from the
// column panel, with a value chosen there shown in a new tab; and the result
// refined into a new tab.

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QValueAxis>
#include <QtTest>

#include "WindowFixture.h"
#include "ui/TimelineStrip.h"
#include "ui/common/CountAxis.h"
#include "ui/dialogs/TFmCounts.h"
#include "ui/view/ResultView.h"

using namespace tallyrook::ui;
using namespace tallyrook::ui::test;

namespace {

// The table's rows as "value=count".
QStringList Rows(const QTableWidget* grid) {
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r)
        rows << grid->item(r, 0)->text() + "=" + grid->item(r, 1)->text();
    return rows;
}

}  // namespace

class ResultsTest : public QObject {
    Q_OBJECT

    WindowFixture f_;

    // Chooses `action` in the context menu of the panel row's check box.
    void ChooseInRowMenu(int column, const QString& action) {
        QTimer::singleShot(0, [action] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                if (QAction* a = menu->findChild<QAction*>(action)) a->trigger();
                menu->close();
            }
        });
        QWidget* box = f_.Find<QWidget>(qPrintable(QString("CB%1").arg(column)));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                box->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(box, &event);
    }

  private slots:
    void init() { f_.Fresh(); }
    void cleanup() { f_.window.reset(); }

    // The values of the lines the tab's search kept (not of the whole log),
    // most frequent first, in the table and as bars; the lines without the
    // column count as an empty value. Enter on a value shows its lines in the
    // next tab without a source: the tab's search, kept where the column is
    // the value (as many lines as were counted), the empty value too.
    void countsOfTheResultAndAValueInANewTab() {
        WriteBytes(f_.Path("a.log"),
                   "1\tITEM\tAnn\n2\tCOIN\tAnn\n3\tITEM\tBob\n4\tITEM\tAnn\n5\tITEM\n"
                   "6\tITEM\tAnna\n");
        f_.window->OpenPaths({f_.Path("a.log")});
        QVERIFY(f_.Search("ITEM"));

        TFmCounts* counts = f_.window->FmCounts();
        QSignalSpy shown(counts, &TFmCounts::countsShown);
        ChooseInRowMenu(2, "ActCounts");
        QVERIFY(shown.wait(20000));
        QVERIFY(counts->isVisible());
        auto* grid = counts->findChild<QTableWidget*>("GridValues");
        QCOMPARE(Rows(grid), QStringList({"Ann=2", "Bob=1", "(empty)=1", "Anna=1"}));
        QCOMPARE(counts->findChild<QLabel*>("LblCounts")->text(),
                 QString("Column 2 (Ann): 4 values in 5 lines"));  // named by the first line
        // One bar per value, the most frequent at the top (the last set value).
        auto* chart = counts->findChild<QChartView*>("ChartValues")->chart();
        QCOMPARE(chart->series().size(), 1);
        auto* series = qobject_cast<QHorizontalBarSeries*>(chart->series()[0]);
        QVERIFY(series);
        QBarSet* set = series->barSets()[0];
        QCOMPARE(set->count(), 4);
        QCOMPARE(set->at(3), 2.0);

        // The column must be the value: "Anna" holds it too, and is not kept.
        QSignalSpy done(f_.window.get(), &TFmQuernwick::runFinished);
        grid->setCurrentCell(0, 0);
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(done.wait(20000));
        QCOMPARE(f_.Find<QTabWidget>("PCLogLists")->currentIndex(), 1);
        QCOMPARE(f_.Find<QLineEdit>("EdtSearchString")->text(), QString("ITEM"));
        QCOMPARE(Lines(f_.window->View(1)), QStringList({"1\tITEM\tAnn", "4\tITEM\tAnn"}));
        QCOMPARE(f_.Find<QLabel>("Label1")->text(),
                 QString("Searching records where may bee: \"ITEM\" and column 2 is: \"Ann\""));
        QCOMPARE(Lines(f_.window->View(0)).size(), 5);  // the counted tab is left as it was

        // The empty value: the line without the column.
        grid->setCurrentCell(2, 0);
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(done.wait(20000));
        QCOMPARE(f_.Find<QTabWidget>("PCLogLists")->currentIndex(), 2);
        QCOMPARE(Lines(f_.window->View(2)), QStringList({"5\tITEM"}));
        QVERIFY(f_.dialogs.Infos.isEmpty());
    }

    // Ctrl+R runs the search box's text over the tab's result into the next
    // tab without a source: both requests must hold, so the may terms of the
    // two do not become one list of alternatives. Refining goes on from a
    // refined tab, and its request label names what it lies within.
    void refineIntoNewTabs() {
        WriteBytes(f_.Path("a.log"),
                   "1\tITEM\tAnn\tdrop\n2\tCOIN\tAnn\tpick\n3\tITEM\tFrost\tpick\n"
                   "4\tITEM\tBob\tpick\n5\tCOIN\tFrost\tdrop\n");
        f_.window->OpenPaths({f_.Path("a.log")});
        QVERIFY(f_.Search("Frost+Ann"));
        QCOMPARE(Lines(f_.window->View(0)).size(), 4);

        auto* box = f_.Find<QLineEdit>("EdtSearchString");
        QSignalSpy done(f_.window.get(), &TFmQuernwick::runFinished);
        box->setText("ITEM");
        f_.window->show();
        f_.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f_.window.get()));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(done.wait(20000));
        QCOMPARE(f_.Find<QTabWidget>("PCLogLists")->currentIndex(), 1);
        QCOMPARE(Lines(f_.window->View(1)),
                 QStringList({"1\tITEM\tAnn\tdrop", "3\tITEM\tFrost\tpick"}));
        QCOMPARE(f_.Find<QLabel>("Label1")->text(),
                 QString("Searching records where may bee: \"ITEM\" | within records where may "
                         "bee: \"Frost\", \"Ann\""));
        // The tab refined from keeps its result and its search string.
        QCOMPARE(Lines(f_.window->View(0)).size(), 4);
        QCOMPARE(f_.window->State().TabStates[0].SearchString, std::string("Frost+Ann"));

        // Again, from the refined tab: Show there stays within its chain too.
        box->setText("pick");
        f_.window->RefineResult1Click();
        QVERIFY(done.wait(20000));
        QCOMPARE(f_.Find<QTabWidget>("PCLogLists")->currentIndex(), 2);
        QCOMPARE(Lines(f_.window->View(2)), QStringList({"3\tITEM\tFrost\tpick"}));
        QVERIFY(f_.Search("drop"));
        QCOMPARE(Lines(f_.window->View(2)), QStringList({"1\tITEM\tAnn\tdrop"}));
        // A new source in the tab ends the chain.
        f_.window->OpenPaths({f_.Path("a.log")});
        QVERIFY(f_.Search("drop"));
        QCOMPARE(Lines(f_.window->View(2)).size(), 2);
    }

    // Refining needs a result, and a free tab.
    void refineNeedsAResultAndAFreeTab() {
        WriteBytes(f_.Path("a.log"), "1\tITEM\tAnn\n");
        f_.window->OpenPaths({f_.Path("a.log")});
        f_.window->RefineResult1Click();
        QCOMPARE(f_.dialogs.Infos.size(), 1);
        QVERIFY(f_.Search("ITEM"));
        QStringList all;
        for (int n = 0; n < 16; ++n)
            all << f_.Path("a.log");
        f_.window->OpenPaths(all);  // every tab holds a source now
        f_.window->RefineResult1Click();
        QCOMPARE(f_.dialogs.Infos.size(), 2);
        QVERIFY(!f_.window->Running());
    }

    // Ctrl+T shows the strip over the tabs: the current tab's kept lines per
    // bucket. A bar clicked opens that bucket's lines in a new tab, and the
    // strip follows the current tab. A result without times gets a note.
    void timelineOfTheResultAndABarInANewTab() {
        WriteBytes(f_.Path("a.log"),
                   "2026-03-01 10:00:05\tITEM\tAnn\n2026-03-01 10:00:30\tCOIN\tBob\n"
                   "2026-03-01 10:02:10\tITEM\tCid\nno time\tITEM\n");
        f_.window->OpenPaths({f_.Path("a.log")});
        QVERIFY(f_.Search("ITEM"));
        TimelineStrip* strip = f_.window->Timeline();
        QSignalSpy shown(strip, &TimelineStrip::timelineShown);
        f_.window->Timeline1Click();
        QVERIFY(shown.wait(20000));
        QVERIFY(!f_.Find<QDockWidget>("DockTimeline")->isHidden());
        QVERIFY(f_.Find<QAction>("Timeline1")->isChecked());
        QCOMPARE(strip->shown().Counts, (std::vector<int64_t>{1, 0, 1}));
        QCOMPARE(strip->findChild<QLabel*>("LblTimeline")->text(),
                 QString("Lines per 1 min from 2026-03-01 10:00:00 to 2026-03-01 10:03:00; lines "
                         "without a time: 1"));

        auto* chart = strip->findChild<QChartView*>("ChartTimeline")->chart();
        auto* series = qobject_cast<QBarSeries*>(chart->series().value(0));
        QVERIFY(series);
        auto* counts = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
        QVERIFY(counts);
        QCOMPARE(counts->max(), 1.0);  // not 0, 0.2, ... shown as "0, 0, ... 1"
        QCOMPARE(counts->tickInterval(), 1.0);
        QSignalSpy done(f_.window.get(), &TFmQuernwick::runFinished);
        emit series->barSets()[0]->clicked(2);
        QVERIFY(done.wait(20000));
        QCOMPARE(f_.Find<QTabWidget>("PCLogLists")->currentIndex(), 1);
        QCOMPARE(Lines(f_.window->View(1)), QStringList({"2026-03-01 10:02:10\tITEM\tCid"}));
        QVERIFY(shown.wait(20000));
        QCOMPARE(strip->shown().Counts, (std::vector<int64_t>{1}));

        f_.window->Timeline1Click();
        QVERIFY(f_.Find<QDockWidget>("DockTimeline")->isHidden());
        QVERIFY(!f_.Find<QAction>("Timeline1")->isChecked());
    }

    // Count axes are whole numbers from 0 with a round step, at most 6 of them.
    void countAxisHasWholeRoundSteps_data() {
        QTest::addColumn<double>("most");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("step");
        QTest::newRow("none") << 0.0 << 1.0 << 1.0;
        QTest::newRow("one") << 1.0 << 1.0 << 1.0;
        QTest::newRow("six") << 6.0 << 6.0 << 1.0;
        QTest::newRow("seven") << 7.0 << 8.0 << 2.0;
        QTest::newRow("thirteen") << 13.0 << 15.0 << 5.0;
        QTest::newRow("millions") << 3444703.0 << 4000000.0 << 1000000.0;
    }
    void countAxisHasWholeRoundSteps() {
        QFETCH(double, most);
        QFETCH(double, top);
        QFETCH(double, step);
        std::unique_ptr<QValueAxis> axis(CountAxis(most));
        QCOMPARE(axis->min(), 0.0);
        QCOMPARE(axis->max(), top);
        QCOMPARE(axis->tickInterval(), step);
        QCOMPARE(axis->tickType(), QValueAxis::TicksDynamic);
    }

    void timelineWithoutTimesShowsANote() {
        WriteBytes(f_.Path("a.log"), "1\tITEM\n2\tITEM\n");
        f_.window->OpenPaths({f_.Path("a.log")});
        QVERIFY(f_.Search("ITEM"));
        QSignalSpy shown(f_.window->Timeline(), &TimelineStrip::timelineShown);
        f_.window->Timeline1Click();
        QVERIFY(shown.wait(20000));
        QVERIFY(f_.window->Timeline()->shown().Counts.empty());
        QVERIFY(f_.window->Timeline()
                    ->findChild<QLabel*>("LblTimeline")
                    ->text()
                    .startsWith("No line of this result starts with a time"));
    }

    // A tab that shows no result yet has nothing to count.
    void countsNeedAResult() {
        WriteBytes(f_.Path("a.log"), "1\tITEM\tAnn\n");
        f_.window->OpenPaths({f_.Path("a.log")});
        f_.window->ShowCounts(2);
        QCOMPARE(f_.dialogs.Infos.size(), 1);
        QVERIFY(!f_.window->FmCounts()->isVisible());
    }
};

QTEST_MAIN(ResultsTest)
#include "tst_results.moc"
