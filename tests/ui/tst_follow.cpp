// A tab that follows its logs after its run: the kept lines of what is
// written to them are appended to its view, through rotation, until the
// toggle, Esc or a new run stops it.

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <fstream>

#include "WindowFixture.h"
#include "engine/ResultLines.h"
#include "ui/view/FollowedLines.h"
#include "ui/view/ResultView.h"

using namespace tallyrook::ui;
using namespace tallyrook::ui::test;

namespace {

void Append(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary | std::ios::app) << bytes;
}

}  // namespace

class FollowTest : public QObject {
    Q_OBJECT

    WindowFixture f_;

    // Waits long enough for the follower to have seen a change (it looks at
    // least once a second) and for its lines to reach the view.
    void Settle() { QTest::qWait(1500); }

  private slots:
    void init() { f_.Fresh(); }
    void cleanup() { f_.window.reset(); }

    // The lines appended, kept in memory or in a file that marks every 64th
    // line: each line read back as it was, in any order, across the marks
    // and the batches; a source taken before more came stays as it was.
    void followedLinesKeepEveryLine_data() {
        QTest::addColumn<bool>("inFile");
        QTest::newRow("memory") << false;
        QTest::newRow("file") << true;
    }
    void followedLinesKeepEveryLine() {
        QFETCH(bool, inFile);
        QTemporaryDir dir;
        QString error;
        std::unique_ptr<FollowedLines> followed =
            inFile ? FollowedInFile(dir.path().toStdString(), error) : FollowedInMemory();
        QVERIFY2(followed, qPrintable(error));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 0);  // out of the folder at once
        std::vector<std::string> want;
        std::shared_ptr<const tallyrook::ui::LineSource> early;
        for (size_t batch : {1, 62, 1, 2, 200, 64}) {
            std::string text;
            for (size_t i = 0; i < batch; ++i) {
                std::string line(1, 'L');
                line += std::to_string(want.size());
                line.append(want.size() % 7 * 3, 'x');  // lengths vary, one of 200 bytes
                if (want.size() == 100) line.assign(200, 'w');
                want.push_back(line);
                text += line + "\n";
            }
            auto lines = std::make_shared<tallyrook::ResultLines>();
            lines->AppendText(text);
            QCOMPARE(followed->append(lines), QString());
            if (want.size() == 63) early = followed->lines();
        }
        const std::shared_ptr<const tallyrook::ui::LineSource> all = followed->lines();
        QCOMPARE(all->lineCount(), want.size());
        QCOMPARE(all->longestLine(), size_t{200});
        for (size_t i = want.size(); i-- > 0;)
            QCOMPARE(std::string(all->line(i)), want[i]);
        for (size_t i = 0; i < want.size(); i += 13)
            QCOMPARE(std::string(all->line(i)), want[i]);
        QCOMPARE(early->lineCount(), size_t{63});
        QCOMPARE(std::string(early->line(62)), want[62]);
    }

    // Lines appended after the run come in at the end with the tab's
    // request and columns, lines that do not match stay out; a rotated log
    // (renamed, and a new file made under its name) is read from its start;
    // the toggle stops it, and what is written then is not appended. The
    // lines go where the cache setting keeps lines.
    void appendsRotatesAndStops_data() {
        QTest::addColumn<int>("cache");
        QTest::newRow("memory") << 0;
        QTest::newRow("disk") << 1;
    }
    void appendsRotatesAndStops() {
        QFETCH(int, cache);
        f_.window->Settings().CacheType = static_cast<uint8_t>(cache);
        const QString log = f_.Path("a.log");
        WriteBytes(log, "1\tITEM\tAnn\n2\tCOIN\tBob\n");
        f_.window->OpenPaths({log});
        QVERIFY(f_.Search("ITEM"));
        ResultView* view = f_.window->View(0);
        QCOMPARE(Lines(view), QStringList({"1\tITEM\tAnn"}));

        auto* button = f_.Find<QPushButton>("BtnFollow");
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isChecked());
        QVERIFY(f_.Find<QAction>("Follow1")->isChecked());
        Append(log, "3\tITEM\tCid\n4\tCOIN\tDan\n5\tITEM\tEve");  // the last line not ended yet
        QTRY_COMPARE_WITH_TIMEOUT(Lines(view), QStringList({"1\tITEM\tAnn", "3\tITEM\tCid"}),
                                  10000);
        Append(log, "\n");
        QTRY_COMPARE_WITH_TIMEOUT(Lines(view).size(), 3, 10000);
        QCOMPARE(Lines(view).last(), QString("5\tITEM\tEve"));
        QVERIFY2(f_.Find<QLabel>("Label5")->text().endsWith(" | 2 more lines followed | following"),
                 qPrintable(f_.Find<QLabel>("Label5")->text()));

        // Edits are refused while the tab follows.
        view->setFocus();
        QVERIFY(!view->insertText("x"));

        QVERIFY(std::rename(log.toLocal8Bit().constData(),
                            f_.Path("a.log.1").toLocal8Bit().constData()) == 0);
        WriteBytes(log, "6\tITEM\tFay\n7\tCOIN\tGus\n");
        QTRY_COMPARE_WITH_TIMEOUT(Lines(view).size(), 4, 10000);
        QCOMPARE(Lines(view).last(), QString("6\tITEM\tFay"));

        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isChecked());
        Append(log, "8\tITEM\tHal\n");
        Settle();
        QCOMPARE(Lines(view).size(), 4);
        QVERIFY(view->insertText("x"));  // editable again
        QVERIFY(f_.Find<QLabel>("Label5")->text().endsWith(" | 3 more lines followed"));
    }

    // A folder's tab meets new files; the view stays at the end while it was
    // there. Esc stops following; so does a new run.
    void folderNewFilesEscAndNewRun() {
        WriteBytes(f_.Path("logs/a.log"), "1\tITEM\tAnn\n");
        f_.window->OpenPaths({f_.Path("logs")});
        QVERIFY(f_.Search("ITEM"));
        ResultView* view = f_.window->View(0);
        f_.window->Follow1Click();
        std::string many;
        for (int i = 0; i < 300; ++i)
            many += std::to_string(100 + i) + "\tITEM\tNew\n";
        WriteBytes(f_.Path("logs/b.log"), many);
        QTRY_COMPARE_WITH_TIMEOUT(Lines(view).size(), 301, 10000);
        QScrollBar* bar = view->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());

        // Esc as a user presses it: to the focused control of the shown window.
        f_.window->show();
        f_.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f_.window.get()));
        view->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!f_.Find<QPushButton>("BtnFollow")->isChecked());
        Append(f_.Path("logs/a.log"), "2\tITEM\tBob\n");
        Settle();
        QCOMPARE(Lines(view).size(), 301);

        // Following again picks up where it stopped; a new run ends it.
        f_.window->Follow1Click();
        QVERIFY(f_.Find<QPushButton>("BtnFollow")->isChecked());
        QVERIFY(f_.Search("Bob"));
        QVERIFY(!f_.Find<QPushButton>("BtnFollow")->isChecked());
        QCOMPARE(Lines(view), QStringList({"2\tITEM\tBob"}));

        // Following the new result appends to it alone: what was appended to
        // the old one went with it.
        f_.window->Follow1Click();
        Append(f_.Path("logs/a.log"), "3\tITEM\tBob\n");
        QTRY_COMPARE_WITH_TIMEOUT(Lines(view), QStringList({"2\tITEM\tBob", "3\tITEM\tBob"}),
                                  10000);
        QVERIFY(f_.Find<QLabel>("Label5")->text().endsWith(" | 1 more lines followed | following"));
    }

    // Turning Follow on goes to the end of the result; a tab that follows at
    // its end stays there through a switch to another tab and back (whose
    // labels take another height), and goes on showing what comes.
    void followedTabStaysAtItsEnd() {
        f_.window->resize(800, 520);
        f_.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f_.window.get()));
        // A folder whose long name makes the summary take two lines.
        const QString folder =
            f_.Path(QString("logs_of_the_server_in_the_north_%1").arg(QString(60, QChar('x'))));
        std::string many;
        for (int i = 0; i < 300; ++i)
            many += std::to_string(i) + "\tITEM\tAnn\n";
        WriteBytes(folder + "/a.log", many);
        f_.window->OpenPaths({folder});
        QVERIFY(f_.Search("ITEM"));
        ResultView* view = f_.window->View(0);
        QScrollBar* bar = view->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        f_.window->Follow1Click();
        QCOMPARE(bar->value(), bar->maximum());

        auto* tabs = f_.Find<QTabWidget>("PCLogLists");
        tabs->setCurrentIndex(1);
        QApplication::processEvents();
        tabs->setCurrentIndex(0);
        QApplication::processEvents();
        QCOMPARE(bar->value(), bar->maximum());
        Append(folder + "/a.log", "300\tITEM\tBob\n");
        QTRY_COMPARE_WITH_TIMEOUT(Lines(view).size(), 301, 10000);
        QApplication::processEvents();
        QCOMPARE(bar->value(), bar->maximum());
    }

    // Several tabs follow at once, each with its own request.
    void twoTabsFollowAtOnce() {
        const QString log = f_.Path("a.log");
        WriteBytes(log, "1\tITEM\tAnn\n");
        f_.window->OpenPaths({log});
        QVERIFY(f_.Search("ITEM"));
        f_.window->Follow1Click();
        f_.Find<QTabWidget>("PCLogLists")->setCurrentIndex(1);
        f_.window->OpenPaths({log});
        QVERIFY(f_.Search("COIN"));
        QVERIFY(!f_.Find<QPushButton>("BtnFollow")->isChecked());  // the tab's own state
        f_.window->Follow1Click();
        Append(log, "2\tCOIN\tBob\n3\tITEM\tCid\n");
        QTRY_COMPARE_WITH_TIMEOUT(Lines(f_.window->View(1)), QStringList({"2\tCOIN\tBob"}), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Lines(f_.window->View(0)),
                                  QStringList({"1\tITEM\tAnn", "3\tITEM\tCid"}), 10000);
    }

    // Following needs a result, shown unsorted: otherwise it is said why, and
    // the toggle stays off.
    void refusedWithoutAResultOrWhenSorted() {
        f_.window->Follow1Click();
        QCOMPARE(f_.dialogs.Infos.size(), 1);
        QVERIFY(!f_.Find<QPushButton>("BtnFollow")->isChecked());

        WriteBytes(f_.Path("a.log"), "2\tITEM\n1\tITEM\n");
        f_.window->OpenPaths({f_.Path("a.log")});
        QSignalSpy done(f_.window.get(), &TFmQuernwick::runFinished);
        QTest::mouseClick(f_.Find<QToolButton>("TBDn0"), Qt::LeftButton);  // sorts and runs
        QVERIFY(done.wait(20000));
        QCOMPARE(Lines(f_.window->View(0)).size(), 2);
        f_.window->Follow1Click();
        QCOMPARE(f_.dialogs.Infos.size(), 2);
        QVERIFY(f_.dialogs.Infos.last().contains("sorted"));
        QVERIFY(!f_.Find<QPushButton>("BtnFollow")->isChecked());
    }
};

QTEST_MAIN(FollowTest)
#include "tst_follow.moc"
