// What the window shows is what the logs hold: every condition a tab's lines
// are cut to stands beside the search box and in the summary and goes with
// one press; every counted value opens its lines; the column names are the
// current result's; a file gone from a folder is named; a cancelled sort
// leaves the result as it was; the timeline's time axis reads; and no button
// is cut off in the smallest window.

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <cstdio>

#include "WindowFixture.h"
#include "ui/TimelineStrip.h"
#include "ui/dialogs/TFmCounts.h"
#include "ui/view/ResultView.h"

using namespace tallyrook::ui;
using namespace tallyrook::ui::test;

class TrustTest : public QObject {
    Q_OBJECT

    WindowFixture f_;

    QString Summary() const { return f_.Find<QLabel>("Label5")->text(); }
    int CurrentTab() const { return f_.Find<QTabWidget>("PCLogLists")->currentIndex(); }

    // The counts of `column` in the current tab; the table's value texts.
    QStringList Count(int column) {
        TFmCounts* counts = f_.window->FmCounts();
        QSignalSpy shown(counts, &TFmCounts::countsShown);
        f_.window->ShowCounts(column);
        if (!shown.wait(20000)) return {};
        QStringList values;
        auto* grid = counts->findChild<QTableWidget*>("GridValues");
        for (int r = 0; r < grid->rowCount(); ++r)
            values << grid->item(r, 0)->text();
        return values;
    }

    // Chooses row `row` of the counts view (Enter on it) and waits for the
    // new tab's run.
    bool ChooseValue(int row) {
        auto* grid = f_.window->FmCounts()->findChild<QTableWidget*>("GridValues");
        QSignalSpy done(f_.window.get(), &TFmQuernwick::runFinished);
        grid->setCurrentCell(row, 0);
        QTest::keyClick(grid, Qt::Key_Return);
        return done.wait(20000);
    }

    QToolButton* ConditionButton(int i) const {
        return f_.Find<QToolButton>(qPrintable(QString("BtnCondition%1").arg(i)));
    }

  private slots:
    void init() { f_.Fresh(); }
    void cleanup() { f_.window.reset(); }

    // A value chosen among the counts cuts the new tab's lines to it: the
    // condition stands beside the search box and in the summary, stays when
    // another search string is typed there, and one click takes it away
    // (the lines come back without it), as Delete does on its button.
    void columnConditionIsShownKeptAndRemoved() {
        WriteBytes(f_.Path("a.log"),
                   "1\tITEM\tBoris\tCOIN\n2\tCOIN\tBoris\n3\tITEM\tAnn\n4\tCOIN\tAnn\tBoris\n");
        f_.window->OpenPaths({f_.Path("a.log")});
        QVERIFY(f_.Search("ITEM"));
        QCOMPARE(Count(2), QStringList({"Boris", "Ann"}));
        QVERIFY(ChooseValue(0));
        QCOMPARE(CurrentTab(), 1);
        QCOMPARE(Lines(f_.window->View(1)), QStringList({"1\tITEM\tBoris\tCOIN"}));

        QToolButton* condition = ConditionButton(0);
        QVERIFY(condition);
        QVERIFY(condition->isVisibleTo(f_.window.get()));
        QVERIFY2(condition->text().contains("column 2 is \"Boris\""),
                 qPrintable(condition->text()));
        QVERIFY2(Summary().contains("conditions: column 2 is \"Boris\""), qPrintable(Summary()));

        // Another search string in the tab: still cut to the value, and said so.
        QVERIFY(f_.Search("COIN"));
        QCOMPARE(Lines(f_.window->View(1)),
                 QStringList({"1\tITEM\tBoris\tCOIN", "2\tCOIN\tBoris"}));
        QVERIFY(ConditionButton(0));
        QVERIFY2(Summary().contains("column 2 is \"Boris\""), qPrintable(Summary()));

        // One click: the tab shows its search without the condition.
        QSignalSpy done(f_.window.get(), &TFmQuernwick::runFinished);
        QTest::mouseClick(ConditionButton(0), Qt::LeftButton);
        QVERIFY(done.wait(20000));
        QCOMPARE(Lines(f_.window->View(1)),
                 QStringList({"1\tITEM\tBoris\tCOIN", "2\tCOIN\tBoris", "4\tCOIN\tAnn\tBoris"}));
        QVERIFY(!Summary().contains("conditions"));
        QTRY_VERIFY(!ConditionButton(0) || !ConditionButton(0)->isVisibleTo(f_.window.get()));

        // A timeline bar's time range is a condition too, taken away by a key.
        WriteBytes(
            f_.Path("t.log"),
            "2026-03-01 10:00:05\tITEM\n2026-03-01 10:01:30\tITEM\n2026-03-01 10:02:10\tITEM\n");
        f_.Find<QTabWidget>("PCLogLists")->setCurrentIndex(5);
        f_.window->OpenPaths({f_.Path("t.log")});
        QVERIFY(f_.Search("ITEM"));
        f_.window->RefineByTime(5, 1772359260, 60);  // 2026-03-01 10:01:00, a minute
        QVERIFY(done.wait(20000));
        QCOMPARE(Lines(f_.window->View(CurrentTab())), QStringList({"2026-03-01 10:01:30\tITEM"}));
        QVERIFY(ConditionButton(0));
        QVERIFY2(ConditionButton(0)->text().contains("times from 2026-03-01 10:01:00"),
                 qPrintable(ConditionButton(0)->text()));
        QVERIFY2(Summary().contains("conditions: times from 2026-03-01 10:01:00 until 10:02:00"),
                 qPrintable(Summary()));
        QTest::keyClick(ConditionButton(0), Qt::Key_Delete);
        QVERIFY(done.wait(20000));
        QCOMPARE(Lines(f_.window->View(CurrentTab())).size(), 3);
    }

    // Every counted value opens its lines, through the same column rule:
    // "(empty)" (lines without the column, or with it empty) and a value
    // that holds a quote, as many lines as were counted.
    void everyCountedValueOpensItsLines() {
        WriteBytes(f_.Path("a.log"),
                   "1\tCHAT\tsay \"hi\"\n2\tCHAT\n3\tCHAT\t\n4\tCHAT\tsay \"hi\"\n5\tCHAT\tbye\n"
                   "6\tCHAT\tsay \"hi\" again\n");
        f_.window->OpenPaths({f_.Path("a.log")});
        QVERIFY(f_.Search("CHAT"));
        QCOMPARE(Count(2), QStringList({"say \"hi\"", "(empty)", "bye", "say \"hi\" again"}));

        QVERIFY(ChooseValue(0));
        QCOMPARE(Lines(f_.window->View(CurrentTab())),
                 QStringList({"1\tCHAT\tsay \"hi\"", "4\tCHAT\tsay \"hi\""}));
        QVERIFY(f_.dialogs.Infos.isEmpty());

        f_.Find<QTabWidget>("PCLogLists")->setCurrentIndex(0);
        QVERIFY(ChooseValue(1));
        QCOMPARE(Lines(f_.window->View(CurrentTab())), QStringList({"2\tCHAT", "3\tCHAT\t"}));
        QVERIFY(ConditionButton(0));
        QVERIFY2(ConditionButton(0)->text().contains("column 2 is empty"),
                 qPrintable(ConditionButton(0)->text()));
        QVERIFY(f_.dialogs.Infos.isEmpty());
    }

    // The panel's names and the counts' title are those of the result shown,
    // not of an earlier one: the widest line of this result names them.
    void columnNamesFollowTheResult() {
        WriteBytes(f_.Path("a.log"),
                   "t0\tSYS\tstart\n"
                   "t1\tITEM\tcount:1\n"
                   "t2\tITEM\tcount:5\tbag\n"
                   "t3\tCHAT\tmsg:hi\tall\n");
        f_.window->OpenPaths({f_.Path("a.log")});
        QVERIFY(f_.Search("ITEM"));
        QCOMPARE(f_.Find<QCheckBox>("CB2")->text(), QString("count"));
        QVERIFY(f_.Search("CHAT"));
        QCOMPARE(f_.Find<QCheckBox>("CB2")->text(), QString("msg"));
        Count(2);
        QVERIFY2(f_.window->FmCounts()
                     ->findChild<QLabel*>("LblCounts")
                     ->text()
                     .startsWith("Column 2 (msg)"),
                 qPrintable(f_.window->FmCounts()->findChild<QLabel*>("LblCounts")->text()));
    }

    // Counts speak of one value and one line as such.
    void countsSayOneValue() {
        WriteBytes(f_.Path("a.log"), "1\tITEM\tAnn\n2\tCOIN\tBob\n");
        f_.window->OpenPaths({f_.Path("a.log")});
        QVERIFY(f_.Search("ITEM"));
        Count(1);
        QCOMPARE(f_.window->FmCounts()->findChild<QLabel*>("LblCounts")->text(),
                 QString("Column 1 (ITEM): 1 value in 1 line"));
    }

    // A file removed from an opened folder is named in the summary, not
    // passed over in silence.
    void fileGoneFromTheFolderIsNamed() {
        WriteBytes(f_.Path("logs/a.log"), "1\tITEM\n");
        WriteBytes(f_.Path("logs/b.log"), "2\tITEM\n");
        f_.window->OpenPaths({f_.Path("logs")});
        QVERIFY(std::remove(f_.Path("logs/b.log").toLocal8Bit().constData()) == 0);
        QVERIFY(f_.Search("ITEM"));
        QCOMPARE(Lines(f_.window->View(0)), QStringList({"1\tITEM"}));
        QVERIFY2(Summary().contains("1 file missing: " + f_.Path("logs/b.log")),
                 qPrintable(Summary()));
    }

    // Esc during a sort: the tab shows the result it had, with its texts.
    void cancelledSortKeepsTheResult() {
        std::string big;
        for (int i = 0; i < 300000; ++i)
            big += std::to_string(i % 977) + "\tITEM\tsome long enough line " + std::to_string(i) +
                   "\n";
        WriteBytes(f_.Path("big.log"), big);
        f_.window->OpenPaths({f_.Path("big.log")});
        QVERIFY(f_.Search("ITEM"));
        const QString summary = Summary();
        const QString request = f_.Find<QLabel>("Label1")->text();
        ResultView* view = f_.window->View(0);
        const size_t lines = view->lineCount();
        QCOMPARE(lines, size_t{300001});
        QCOMPARE(view->lineText(1), QString("1\tITEM\tsome long enough line 1"));

        QSignalSpy done(f_.window.get(), &TFmQuernwick::runFinished);
        QTest::mouseClick(f_.Find<QToolButton>("TBDn0"), Qt::LeftButton);  // sorts and runs
        QVERIFY(f_.window->Running());
        f_.window->CancelRun();
        QVERIFY(done.wait(20000));
        QCOMPARE(view->lineCount(), lines);
        QCOMPARE(view->lineText(1), QString("1\tITEM\tsome long enough line 1"));
        QCOMPARE(Summary(), summary);
        QCOMPARE(f_.Find<QLabel>("Label1")->text(), request);
        QCOMPARE(f_.window->State().TabStates[0].LinesCounter, int64_t{300000});
        // The result is still one to count, refine and follow.
        QCOMPARE(Count(1), QStringList({"ITEM"}));
    }

    // The timeline's time axis carries readable date and hour ticks; the
    // hover still names a bar's time and count.
    void timelineAxisHasTimeTicks() {
        std::string log;
        for (int h = 0; h < 6; ++h)
            for (int m = 0; m < 60; m += 7)
                log += QString("2026-03-14 %1:%2:00\tITEM\n")
                           .arg(10 + h, 2, 10, QChar('0'))
                           .arg(m, 2, 10, QChar('0'))
                           .toStdString();
        WriteBytes(f_.Path("a.log"), log);
        f_.window->OpenPaths({f_.Path("a.log")});
        QVERIFY(f_.Search("ITEM"));
        f_.window->resize(1000, 600);
        f_.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f_.window.get()));
        TimelineStrip* strip = f_.window->Timeline();
        QSignalSpy shown(strip, &TimelineStrip::timelineShown);
        f_.window->Timeline1Click();
        QVERIFY(shown.wait(20000));
        auto* view = strip->findChild<QChartView*>("ChartTimeline");
        QChart* chart = view->chart();
        QStringList labels;
        for (QAbstractAxis* axis : chart->axes(Qt::Horizontal))
            if (auto* times = qobject_cast<QCategoryAxis*>(axis); times && axis->labelsVisible())
                labels << times->categoriesLabels();
        QVERIFY2(labels.contains("12:00") && labels.contains("14:00"),
                 qPrintable(labels.join(",")));
        QVERIFY(labels.size() >= 3 && labels.size() <= 12);
        for (QAbstractAxis* axis : chart->axes(Qt::Horizontal))
            if (axis->labelsVisible()) QVERIFY(axis->labelsFont().pointSizeF() >= 7);

        auto* set = qobject_cast<QBarSeries*>(chart->series().value(0))->barSets().value(0);
        QVERIFY(set);
        emit set->hovered(true, 0);
        QVERIFY2(view->toolTip().startsWith("2026-03-14 10:"), qPrintable(view->toolTip()));
    }

    // Tabs of one source tell each other apart: each one's tooltip names its
    // whole source and its search.
    void tabsOfOneSourceHaveTheirTooltips() {
        WriteBytes(f_.Path("logs/a.log"), "1\tITEM\tAnn\n2\tCOIN\tAnn\n");
        f_.window->OpenPaths({f_.Path("logs")});
        QVERIFY(f_.Search("ITEM"));
        f_.Find<QLineEdit>("EdtSearchString")->setText("Ann");
        QSignalSpy done(f_.window.get(), &TFmQuernwick::runFinished);
        f_.window->RefineResult1Click();
        QVERIFY(done.wait(20000));
        QTabWidget* tabs = f_.Find<QTabWidget>("PCLogLists");
        QCOMPARE(tabs->tabText(0), tabs->tabText(1));
        const QString first = tabs->tabToolTip(0), second = tabs->tabToolTip(1);
        QVERIFY2(first.contains(f_.Path("logs") + " (1files)"), qPrintable(first));
        QVERIFY2(second.contains(f_.Path("logs") + " (1files)"), qPrintable(second));
        QVERIFY(first != second);
    }

    // At its smallest the window cuts off no button of its top and bottom
    // rows, nor a condition's button.
    void smallestWindowCutsNoButton() {
        WriteBytes(f_.Path("a.log"), "1\tITEM\tAnn\n");
        f_.window->OpenPaths({f_.Path("a.log")});
        QVERIFY(f_.Search("ITEM"));
        Count(2);
        QVERIFY(ChooseValue(0));
        f_.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f_.window.get()));
        f_.window->resize(40, 40);
        QApplication::processEvents();
        const QRect inside = f_.window->rect();
        QWidget* panel = f_.Find<QWidget>("PanelScroll");
        int checked = 0;
        for (QAbstractButton* b : f_.window->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(f_.window.get()) || panel->isAncestorOf(b)) continue;
            if (qobject_cast<QTabBar*>(b->parentWidget())) continue;  // the strip's arrows
            if (b->window() != f_.window.get()) continue;
            const QRect at(b->mapTo(f_.window.get(), QPoint(0, 0)), b->size());
            QVERIFY2(inside.contains(at), qPrintable(b->objectName()));
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->objectName()));
            ++checked;
        }
        QVERIFY(checked >= 4);  // Show, Follow, Find and the condition
    }
};

QTEST_MAIN(TrustTest)
#include "tst_trust.moc"
