// The main window driven as a user would: start-up, sources, runs on worker
// threads bound to their tab, cancel and close during a run, find, the code
// page of a Cyrillic log, save, and the settings kept at close.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "FakeDialogs.h"
#include "WindowFixture.h"
#include "ui/TFmQuernwick.h"
#include "ui/view/ResultView.h"

using tallyrook::ui::ResultView;
using tallyrook::ui::TFmQuernwick;
using tallyrook::ui::test::FakeDialogs;
using tallyrook::ui::test::Lines;
using tallyrook::ui::test::ReadBytes;
using tallyrook::ui::test::WriteBytes;

namespace {

// "Привет" and "мир" in Windows-1251.
const std::string kPrivet = "\xCF\xF0\xE8\xE2\xE5\xF2";
const std::string kMir = "\xEC\xE8\xF0";

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    FakeDialogs dialogs_;
    std::unique_ptr<TFmQuernwick> window_;

    template <typename T>
    T* Find(const char* name) {
        return window_->findChild<T*>(name);
    }
    QString Path(const QString& name) const { return dir_.path() + "/" + name; }

    // Presses Show and waits for the run to end.
    bool Search(const QString& text) {
        QSignalSpy done(window_.get(), &TFmQuernwick::runFinished);
        Find<QLineEdit>("EdtSearchString")->setText(text);
        window_->BtnSearchClick();
        return done.wait(20000);
    }

  private slots:
    void init() {
        dialogs_ = FakeDialogs();
        window_ = std::make_unique<TFmQuernwick>(dialogs_);
        window_->SetSettingsPath(Path("Settings.cfg").toStdString());
        window_->SetTempDir(dir_.path().toStdString());
        window_->FormShow();
    }
    void cleanup() { window_.reset(); }

    void startsEmptyAndShowDoesNothingWithoutASource() {
        QCOMPARE(window_->windowTitle(), QString("Tallyrook v1.62 : ready"));
        QCOMPARE(window_->windowIconText(), QString("Tallyrook"));
        QCOMPARE(Find<QPushButton>("BtnSearch")->text(), QString("Show"));
        QCOMPARE(Find<QLabel>("Label1")->text(), QString("Getting all records:"));
        QCOMPARE(Find<QLabel>("Label5")->text(), QString("Waiting for search.."));
        auto* tabs = Find<QTabWidget>("PCLogLists");
        QCOMPARE(tabs->count(), 16);
        for (int n = 0; n < 16; ++n) {
            QVERIFY(Find<ResultView>(qPrintable(QString("ML%1").arg(n))));
            QVERIFY(tabs->tabText(n).isEmpty());
            QCOMPARE(window_->View(n)->lineCount(), size_t{1});
        }
        window_->BtnSearchClick();
        QVERIFY(!window_->Running());
        QCOMPARE(window_->State().StatusText, std::string("ready"));
    }

    void folderOpensAndASearchFillsItsTab() {
        WriteBytes(Path("logs/a.log"), "2026\tITEM\tAnn\n2026\tCOIN\tBob\n");
        WriteBytes(Path("logs/b.log"), "2026\tITEM\tCid\n");
        window_->OpenPaths({Path("logs")});
        QCOMPARE(window_->windowTitle(), "Tallyrook - " + Path("logs") + " (2files) : ready");
        QCOMPARE(window_->windowIconText(), QString("logs (2files)"));  // the task bar's text
        QCOMPARE(Find<QTabWidget>("PCLogLists")->tabText(0), QString("logs"));
        // The result held in memory, or in a temporary file that the view maps
        // and that is gone from the folder once the run has ended.
        for (int cache : {0, 1}) {
            window_->Settings().CacheType = static_cast<uint8_t>(cache);
            QVERIFY(Search("ITEM"));
            QCOMPARE(Lines(window_->View(0)), QStringList({"2026\tITEM\tAnn", "2026\tITEM\tCid"}));
            QVERIFY(QDir(dir_.path()).entryList({"Temp*"}, QDir::Files).isEmpty());
        }
        QCOMPARE(Find<QLabel>("Label1")->text(),
                 QString("Searching records where may bee: \"ITEM\""));
        QVERIFY(Find<QLabel>("Label5")->text().startsWith("2 Lines in "));
        QCOMPARE(window_->windowTitle(), "Tallyrook - " + Path("logs") + " (2files) : ready");
    }

    void diskResultOverManyBlocksShowsEveryLine() {
        // Several megabytes: the index of the temporary file is read block by
        // block, and lines cross the blocks.
        std::string text;
        for (int i = 0; i < 60000; ++i)
            text +=
                "2026\tITEM\tline " + std::to_string(i) + "\t" + std::string(i % 50, 'x') + "\n";
        WriteBytes(Path("many/a.log"), text);
        window_->Settings().CacheType = 1;
        window_->OpenPaths({Path("many")});
        QVERIFY(Search(""));
        ResultView* view = window_->View(0);
        QCOMPARE(view->lineCount(), size_t{60001});
        for (int i : {0, 1, 17321, 29999, 45000, 59999})
            QCOMPARE(view->lineText(i),
                     QString("2026\tITEM\tline %1\t").arg(i) + QString(i % 50, QChar('x')));
    }

    void aRunStaysWithTheTabItStartedOn() {
        std::string big;
        for (int i = 0; i < 200000; ++i)
            big += "2026\tITEM\tline " + std::to_string(i) + "\n";
        WriteBytes(Path("big/a.log"), big);
        window_->OpenPaths({Path("big")});
        QSignalSpy done(window_.get(), &TFmQuernwick::runFinished);
        Find<QLineEdit>("EdtSearchString")->setText("line 1");
        window_->BtnSearchClick();
        Find<QTabWidget>("PCLogLists")->setCurrentIndex(3);  // the user switches tabs
        QVERIFY(done.wait(20000));
        QCOMPARE(done.first().first().toInt(), 0);
        QVERIFY(window_->View(0)->lineCount() > 1000);
        QCOMPARE(window_->View(3)->lineCount(), size_t{1});
        // Tab 3 shows its own, untouched texts.
        QCOMPARE(Find<QLabel>("Label5")->text(), QString("Waiting for search.."));
        QCOMPARE(window_->State().TabStates[3].LinesCounter, 0);
        QVERIFY(window_->State().TabStates[0].LinesCounter > 1000);
        QCOMPARE(window_->windowTitle(), QString("Tallyrook v1.62 : ready"));
    }

    void cancelAndCloseDuringARunLeaveNothingBehind() {
        std::string big;
        for (int i = 0; i < 400000; ++i)
            big += "2026-01-01\tITEM\tsome long enough line " + std::to_string(i) + "\n";
        WriteBytes(Path("big/a.log"), big);
        window_->Settings().CacheType = 1;  // the temporary file
        window_->OpenPaths({Path("big")});
        QSignalSpy done(window_.get(), &TFmQuernwick::runFinished);
        window_->BtnSearchClick();
        window_->CancelRun();
        QVERIFY(done.wait(20000));
        QCOMPARE(window_->State().StatusText, std::string("ready"));
        QCOMPARE(window_->View(0)->lineCount(), size_t{1});
        QVERIFY(!window_->State().TabStates[0].ResultText.starts_with("400000 Lines"));

        // Closing during a run stops it and removes its temporary file.
        window_->BtnSearchClick();
        QVERIFY(window_->Running());
        window_->close();
        QVERIFY(!window_->Running());
        for (const QString& name : QDir(dir_.path()).entryList(QDir::Files))
            QVERIFY2(!name.startsWith("Temp"), qPrintable(name));
    }

    void findStepsThroughAndWraps() {
        WriteBytes(Path("a.log"), "one x\ntwo\nthree x\n");
        window_->OpenPaths({Path("a.log")});
        QVERIFY(Search(""));
        auto* find = Find<QLineEdit>("EdtFindString");
        find->setText("x");
        window_->FDFileListFind();
        QCOMPARE(window_->CurrentMemo()->selectionStart(), qint64(4));
        window_->FDFileListFind();
        // Each line break counts two: "one x", CR LF, "two", CR LF, "three x".
        QCOMPARE(window_->CurrentMemo()->selectionStart(), qint64(18));
        window_->FDFileListFind();  // after the last one: the first again
        QCOMPARE(window_->CurrentMemo()->selectionStart(), qint64(4));
        QVERIFY(Find<QPushButton>("BtnFind")->isDefault());
        QVERIFY(!Find<QPushButton>("BtnSearch")->isDefault());
        // Typing in the search box makes Show the default again.
        QTest::keyClick(Find<QLineEdit>("EdtSearchString"), Qt::Key_A);
        QVERIFY(Find<QPushButton>("BtnSearch")->isDefault());
    }

    void cyrillicLogSearchedShownAndSavedInItsCodePage() {
        WriteBytes(Path("chat.log"), "2026\t" + kPrivet + "\t" + kMir + "\r\n2026\tbye\r\n");
        window_->OpenPaths({Path("chat.log")});
        QVERIFY(Search(QString::fromUtf8("Привет")));
        QCOMPARE(Lines(window_->View(0)), QStringList({QString::fromUtf8("2026\tПривет\tмир")}));
        dialogs_.Choices.push_back(Path("saved.txt"));
        window_->SaveResult1Click();
        QVERIFY2(dialogs_.Errors.isEmpty(), qPrintable(dialogs_.Errors.join("\n")));
        QCOMPARE(ReadBytes(Path("saved.txt")), "2026\t" + kPrivet + "\t" + kMir + "\r\n");
        // Saving over it asks first; No keeps the file.
        WriteBytes(Path("saved.txt"), "keep");
        dialogs_.Choices.push_back(Path("saved.txt"));
        dialogs_.Answers.push_back(false);
        window_->SaveResult1Click();
        QCOMPARE(dialogs_.Questions.last(),
                 QString("Info: File saved.txt already exists. Do you want to replase it?"));
        QCOMPARE(ReadBytes(Path("saved.txt")), std::string("keep"));
    }

    // A Windows-1251 log whose first 64 KiB are ASCII, beside a UTF-8 log:
    // each is searched and read in its own page, both shown as Unicode, and
    // the find box finds Cyrillic text in either.
    void logsOfMixedPagesAreShownAsUnicode() {
        std::string ascii;
        while (ascii.size() < (size_t{100} << 10))
            ascii += "2026\tlogin\tplayer\r\n";
        WriteBytes(Path("mixed/a.log"), ascii + "2026\tmsg:" + kPrivet + "\r\n");
        WriteBytes(Path("mixed/b.log"),
                   "2027\tmsg:" + QString::fromUtf8("Привет мир").toStdString() + "\n");
        window_->OpenPaths({Path("mixed")});
        QVERIFY(Search(QString::fromUtf8("Привет")));
        QCOMPARE(Lines(window_->View(0)), QStringList({QString::fromUtf8("2026\tmsg:Привет"),
                                                       QString::fromUtf8("2027\tmsg:Привет мир")}));
        for (int n = 0; n < 2; ++n) {
            Find<QLineEdit>("EdtFindString")->setText(QString::fromUtf8(n ? "мир" : "Привет"));
            window_->FDFileListFind();
            QCOMPARE(window_->CurrentMemo()->selectedText(),
                     QString::fromUtf8(n ? "мир" : "Привет"));
        }
    }

    // A preset named in Cyrillic (Windows-1251 in the settings file) reads
    // in the summary as on its button.
    void cyrillicPresetNameInTheSummary() {
        WriteBytes(Path("Settings.cfg"), "Name0=\xD7\xE0\xF2\r\n");
        init();
        QFile::remove(Path("Settings.cfg"));
        QCOMPARE(Find<QPushButton>("BtnSet1")->text(), QString::fromUtf8("Чат"));
        WriteBytes(Path("a.log"), "1\tx\n");
        window_->OpenPaths({Path("a.log")});
        QVERIFY(Search(""));
        const QString summary = Find<QLabel>("Label5")->text();
        QVERIFY2(summary.contains(QString::fromUtf8("using preset 1 (Чат)")), qPrintable(summary));
    }

    void pathsOpenInTabsAndMissingOnesAreSaid() {
        WriteBytes(Path("one/a.log"), "a\n");
        WriteBytes(Path("two.log"), "b\n");
        window_->OpenPaths({Path("one"), Path("two.log"), Path("none")});
        QCOMPARE(window_->State().TabStates[0].SourceTitle,
                 (Path("one") + " (1files)").toStdString());
        QCOMPARE(window_->State().TabStates[1].SourceTitle, std::string("two.log"));
        QCOMPARE(window_->State().CurrentTab, uint8_t{0});
        QCOMPARE(dialogs_.Errors,
                 QStringList({QString::fromUtf8("Файл не существует: ") + Path("none")}));
    }

    void settingsAreSavedAtCloseOnlyWithAutoSave() {
        QFile::remove(Path("Settings.cfg"));
        window_->findChild<QAction*>("AutoSaveConfig1")->setChecked(false);
        window_->close();
        QVERIFY(!QFile::exists(Path("Settings.cfg")));
        init();
        window_->findChild<QAction*>("AutoSaveConfig1")->setChecked(true);
        window_->close();
        QVERIFY(QFile::exists(Path("Settings.cfg")));
        QVERIFY(ReadBytes(Path("Settings.cfg")).find("AutoSaveConfig=-1") != std::string::npos);
    }

    // A preset button and a column box only mark "Apply"; the printed result
    // stays until Apply runs the same request again with the new view. The
    // preset is shared: another tab on it prints with the same columns.
    void presetAndColumnChangesShowOnApply() {
        WriteBytes(Path("a.log"), "2026\tITEM\tAnn\n2026\tCOIN\tBob\n");
        window_->OpenPaths({Path("a.log"), Path("a.log")});
        QVERIFY(Search("ITEM"));
        auto* show = Find<QPushButton>("BtnSearch");
        QCOMPARE(show->text(), QString("Show"));
        const QStringList printed = Lines(window_->View(0));
        QCOMPARE(printed, QStringList({"2026\tITEM\tAnn"}));

        QTest::mouseClick(Find<QPushButton>("BtnSet3"), Qt::LeftButton);
        QCOMPARE(int(window_->State().ActiveState().SelectedSet), 2);
        QCOMPARE(show->text(), QString("Apply"));
        auto* box = Find<QCheckBox>("CB1");
        QVERIFY(box->isChecked());
        box->click();
        QCOMPARE(window_->State().PresetColumns[2][1], uint8_t{0});
        QCOMPARE(window_->State().PresetColumns[0][1], uint8_t{1});
        QCOMPARE(Lines(window_->View(0)), printed);  // nothing runs before Apply

        QSignalSpy done(window_.get(), &TFmQuernwick::runFinished);
        QTest::mouseClick(show, Qt::LeftButton);
        QVERIFY(done.wait(20000));
        QCOMPARE(show->text(), QString("Show"));
        QCOMPARE(Lines(window_->View(0)), QStringList({"2026\tAnn"}));

        // Tab 1 switched to the same preset prints without column 1 too.
        Find<QTabWidget>("PCLogLists")->setCurrentIndex(1);
        QTest::mouseClick(Find<QPushButton>("BtnSet3"), Qt::LeftButton);
        QVERIFY(Search("COIN"));
        QCOMPARE(Lines(window_->View(1)), QStringList({"2026\tBob"}));
    }

    // A sort button runs at once, sorted; the request is used up, so the
    // next Show prints in file order again.
    void sortButtonRunsSortedThenShowPrintsUnsorted() {
        WriteBytes(Path("a.log"), "1\tb\n2\tc\n3\ta\n");
        QVERIFY(!Find<QToolButton>("TBUp0")->isEnabled());  // no source: every row is off
        window_->OpenPaths({Path("a.log")});
        QVERIFY(Search(""));
        QCOMPARE(Lines(window_->View(0)), QStringList({"1\tb", "2\tc", "3\ta"}));

        QSignalSpy done(window_.get(), &TFmQuernwick::runFinished);
        QTest::mouseClick(Find<QToolButton>("TBDn1"), Qt::LeftButton);
        QVERIFY(done.wait(20000));
        QCOMPARE(Lines(window_->View(0)), QStringList({"3\ta", "1\tb", "2\tc"}));
        QVERIFY(Find<QLabel>("Label5")->text().contains(" | sorted Ascending by column 1 ("));
        QCOMPARE(Find<QPushButton>("BtnSearch")->text(), QString("Show"));
        QVERIFY(Search(""));
        QCOMPARE(Lines(window_->View(0)), QStringList({"1\tb", "2\tc", "3\ta"}));
        QVERIFY(!Find<QLabel>("Label5")->text().contains("sorted"));
    }

    // Shift with a sort arrow sorts the column's values as numbers; the next
    // plain arrow sorts them as text again.
    void shiftSortArrowSortsAsNumbers() {
        WriteBytes(Path("a.log"), "1\t10\n2\t9\n3\t100\n4\t-2\n");
        window_->OpenPaths({Path("a.log")});
        QVERIFY(Search(""));
        QSignalSpy done(window_.get(), &TFmQuernwick::runFinished);
        QTest::mouseClick(Find<QToolButton>("TBDn1"), Qt::LeftButton, Qt::ShiftModifier);
        QVERIFY(done.wait(20000));
        QCOMPARE(Lines(window_->View(0)), QStringList({"4\t-2", "2\t9", "1\t10", "3\t100"}));
        QVERIFY(Find<QLabel>("Label5")->text().contains("as numbers"));
        QTest::mouseClick(Find<QToolButton>("TBDn1"), Qt::LeftButton);
        QVERIFY(done.wait(20000));
        QCOMPARE(Lines(window_->View(0)), QStringList({"4\t-2", "1\t10", "3\t100", "2\t9"}));
        QVERIFY(!Find<QLabel>("Label5")->text().contains("as numbers"));
    }

    // Enter presses whichever of Show and Find is the default: a key in the
    // search box gives it to Show, a key in the find box to Find. Ctrl+F
    // takes the result's selection into the find box; Ctrl+A in the search
    // box selects the box's text, not the result.
    void enterAndShortcutsFollowTheFocusedBox() {
        WriteBytes(Path("a.log"), "2026\tITEM\tAnn\n2026\tCOIN\tBob\n");
        window_->OpenPaths({Path("a.log")});
        auto* search = Find<QLineEdit>("EdtSearchString");
        auto* find = Find<QLineEdit>("EdtFindString");
        QTest::keyClicks(find, "Bob");
        QVERIFY(Find<QPushButton>("BtnFind")->isDefault());
        search->setText("COIN");
        QSignalSpy done(window_.get(), &TFmQuernwick::runFinished);
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(done.wait(20000));
        QCOMPARE(Lines(window_->View(0)), QStringList({"2026\tCOIN\tBob"}));
        QVERIFY(Find<QPushButton>("BtnSearch")->isDefault());

        QTest::keyClick(find, Qt::Key_Return);  // Find, not another run
        QVERIFY(!window_->Running());
        QCOMPARE(window_->CurrentMemo()->selectedText(), QString("Bob"));

        QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(window_->CurrentMemo()->selectedText(), QString("Bob"));
        window_->CurrentMemo()->find("COIN");
        find->clear();
        QTest::keyClick(search, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(find->text(), QString("COIN"));
        QVERIFY(Find<QPushButton>("BtnFind")->isDefault());
    }

    // Files and folders dropped on the window open as the path arguments
    // do, each in the next tab from the current one.
    void droppedPathsOpenInTabs() {
        WriteBytes(Path("dropped/a.log"), "a\n");
        WriteBytes(Path("b.log"), "b\n");
        Find<QTabWidget>("PCLogLists")->setCurrentIndex(2);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(Path("dropped")), QUrl::fromLocalFile(Path("b.log")),
                      QUrl("https://example.org/c.log")});
        const QPoint at = window_->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &drop);
        QCOMPARE(window_->State().TabStates[2].SourceTitle,
                 (Path("dropped") + " (1files)").toStdString());
        QCOMPARE(window_->State().TabStates[3].SourceTitle, std::string("b.log"));
        QVERIFY(window_->State().TabStates[4].SourceTitle.empty());
        QCOMPARE(window_->State().CurrentTab, uint8_t{2});
        QVERIFY(dialogs_.Errors.isEmpty());
    }

    void cleanTabAsksAndCancelKeepsEverything() {
        WriteBytes(Path("a.log"), "x\n");
        window_->OpenPaths({Path("a.log")});
        window_->CleanTab1Click();  // no answer queued: Cancel
        QCOMPARE(dialogs_.Questions.last(), QString("Confirmation: Clear tab 'a.lo'?"));
        QCOMPARE(window_->State().TabStates[0].SourceTitle, std::string("a.log"));
        dialogs_.Answers.push_back(true);
        window_->CleanTab1Click();
        QVERIFY(window_->State().TabStates[0].SourceTitle.empty());
        QCOMPARE(window_->windowTitle(), QString("Tallyrook v1.62 : ready"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
