// What the window tells and where its files go: help and results shown in
// the program when the desktop opens no text file, a search refused while
// another tab's runs and said so, progress only on the running tab, the old
// summary cleared with the view, and choosers that start away from the logs.

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "WindowFixture.h"
#include "ui/dialogs/HelpViewer.h"
#include "ui/view/ResultView.h"

using namespace tallyrook::ui;
using tallyrook::ui::test::Lines;
using tallyrook::ui::test::WindowFixture;
using tallyrook::ui::test::WriteBytes;

namespace {}  // namespace

class FeedbackTest : public QObject {
    Q_OBJECT

    WindowFixture w_;

  private slots:
    void init() { w_.Fresh(); }
    void cleanup() { w_.window.reset(); }

    // No opener: the help text shows in a read-only window of the program.
    void helpShownInsideWithoutOpener() {
        WriteBytes(w_.Path("HelpFile.txt"), "Using the program\nline two\n");
        w_.window->SetHelpPath(w_.Path("HelpFile.txt").toStdString());
        w_.dialogs.OpenResults.push_back(false);
        w_.Find<QAction>("UsingProgram1")->trigger();
        QCOMPARE(w_.dialogs.Opened, QStringList{w_.Path("HelpFile.txt")});
        QVERIFY(w_.window->FmHelp());
        QVERIFY(w_.window->FmHelp()->isVisible());
        QCOMPARE(w_.window->FmHelp()->Text(), QString("Using the program\nline two\n"));
        QVERIFY(w_.dialogs.Errors.isEmpty());
    }

    // Use Notepad without an opener: the tab shows the result, and a
    // message says why.
    void notepadFallsBackToTheTab() {
        WriteBytes(w_.Path("a.log"), "1\tCOIN\n2\tITEM\n");
        w_.window->OpenPaths({w_.Path("a.log")});
        w_.Find<QAction>("UseNotepad1")->setChecked(true);
        w_.dialogs.OpenResults.push_back(false);
        QVERIFY(w_.Search("COIN"));
        QCOMPARE(w_.dialogs.Opened.size(), 1);
        QCOMPARE(Lines(w_.window->View(0)), QStringList{"1\tCOIN"});
        QCOMPARE(w_.dialogs.Infos.size(), 1);
        QVERIFY(w_.dialogs.Infos[0].contains("No program is set up to open text files"));
        QVERIFY(w_.dialogs.Errors.isEmpty());
    }

    // Show in another tab while a run is under way is refused with a
    // message naming the busy tab; progress and Cancel show on the running
    // tab only.
    void otherTabIsToldThatASearchRuns() {
        WriteBytes(w_.Path("a.log"), "1\tCOIN\n");
        WriteBytes(w_.Path("b.log"), "2\tITEM\n");
        w_.window->OpenPaths({w_.Path("a.log"), w_.Path("b.log")});
        auto* tabs = w_.Find<QTabWidget>("PCLogLists");
        QSignalSpy done(w_.window.get(), &TFmQuernwick::runFinished);
        w_.window->BtnSearchClick();  // tab 1; its end waits for the event loop
        QVERIFY(w_.window->Running());
        QVERIFY(w_.Find<QProgressBar>("Progress")->isVisibleTo(w_.window.get()));
        tabs->setCurrentIndex(1);
        QVERIFY(!w_.Find<QProgressBar>("Progress")->isVisibleTo(w_.window.get()));
        QVERIFY(!w_.Find<QPushButton>("BtnCancel")->isVisibleTo(w_.window.get()));
        w_.window->BtnSearchClick();
        QCOMPARE(w_.dialogs.Infos.size(), 1);
        QVERIFY2(w_.dialogs.Infos[0].startsWith("A search is running in tab 1 (a.lo)"),
                 qPrintable(w_.dialogs.Infos[0]));
        tabs->setCurrentIndex(0);
        QVERIFY(w_.Find<QProgressBar>("Progress")->isVisibleTo(w_.window.get()));
        QVERIFY(done.wait(20000));
        QVERIFY(!w_.Find<QProgressBar>("Progress")->isVisibleTo(w_.window.get()));
        QVERIFY(w_.window->View(1)->lineCount() <= 1);  // nothing ran there
    }

    // When a new run clears the view, the old summary goes with it.
    void summaryClearedWithTheView() {
        WriteBytes(w_.Path("a.log"), "1\tCOIN\n2\tCOIN\n");
        w_.window->OpenPaths({w_.Path("a.log")});
        QVERIFY(w_.Search("COIN"));
        auto* summary = w_.Find<QLabel>("Label5");
        QVERIFY(summary->text().startsWith("2 Lines"));
        ResultView* view = w_.window->View(0);
        QStringList seen;  // the summary whenever the view shows no lines
        connect(view, &ResultView::textChanged, this, [&] {
            if (view->lineCount() <= 1) seen << summary->text();
        });
        QVERIFY(w_.Search("ITEM"));
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first(), QString());
    }

    // Save Result starts in the folder of the last saved result, else the
    // home folder; never in the logs' folder because it was opened last.
    void saveResultStartsAwayFromTheLogs() {
        WriteBytes(w_.Path("logs/a.log"), "1\tCOIN\n");
        w_.dialogs.Choices.push_back(w_.Path("logs"));
        w_.window->OpenDIR1Click();
        w_.window->SaveResult1Click();  // no answer: Cancel
        QCOMPARE(w_.dialogs.Asked.last(),
                 "SaveFile: " + QDir::homePath() + " | result.txt | txt (*.txt) [no answer]");
        QDir().mkpath(w_.Path("out"));
        w_.dialogs.Choices.push_back(w_.Path("out/r.txt"));
        w_.window->SaveResult1Click();
        w_.window->SaveResult1Click();
        QCOMPARE(w_.dialogs.Asked.last(),
                 "SaveFile: " + w_.Path("out") + " | result.txt | txt (*.txt) [no answer]");
        // The open commands keep starting in the logs' folder.
        w_.window->OpenDIR1Click();
        QCOMPARE(w_.dialogs.Asked.last(), "OpenFolder: " + w_.Path("logs") + " [no answer]");
    }
};

QTEST_MAIN(FeedbackTest)
#include "tst_feedback.moc"
