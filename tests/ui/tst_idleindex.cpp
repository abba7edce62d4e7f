// The window indexes the logs its tabs show while it is idle: a pass brings
// a big log's index up to date and later searches read through it; a run that
// starts stops the pass, which goes on once the window is idle again; the
// setting in the advanced dialog turns it off, and the settings file keeps it.

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "WindowFixture.h"
#include "engine/SearchRun.h"
#include "engine/SpanIndex.h"
#include "ui/IdleIndexer.h"
#include "ui/common/LocalText.h"
#include "ui/dialogs/TFmEnvirnoment.h"

using namespace tallyrook;
using namespace tallyrook::ui;
using namespace tallyrook::ui::test;

namespace {

constexpr const char* kRare = "zqxjvk";

// A log of about 5 MiB (enough spans to be indexed), its lines told apart by
// `seed`; the rare term only in a few lines near its start.
std::string BigLog(int seed) {
    std::string text;
    text.reserve(5u << 20 | 4096);
    char line[128];
    for (int i = 0; text.size() < (5u << 20) + 1000; ++i) {
        const int n = std::snprintf(
            line, sizeof line, "2026-03-%02d %02d:%02d:%02d\tplayer%05d\t%s\t10.%d.%d.%d\n",
            10 + seed, i / 3600 % 24, i / 60 % 60, i % 60, (i * 7 + seed) % 99991,
            i % 100 == 42 && i < 2000 ? kRare : "login", seed, i / 256 % 256, i % 256);
        text.append(line, n);
    }
    return text;
}

struct Counted : RunSink {
    SinkAnswer Lines(const LineBatch&) override { return true; }
};

// What a search of the files finds (LinesCounter), and what their indexes did
// for it.
RunOutcome SearchFiles(const std::vector<std::string>& files, const std::string& term,
                       bool useIndex, const std::string& indexDir) {
    RunInput in;
    in.Files = files;
    in.LastFileIndex = static_cast<int32_t>(files.size()) - 1;
    in.SearchString = term;
    in.UseIndex = useIndex;
    in.IndexDir = indexDir;
    Counted sink;
    return ExecuteSearch(in, sink);
}

std::string IndexOf(const std::string& indexDir, const QString& log) {
    const int fd = ::open(log.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    FileIdentity id;
    const bool known = fd >= 0 && IdentityOf(fd, id);
    if (fd >= 0) ::close(fd);
    return known ? IndexPathFor(indexDir, id) : std::string();
}

bool Exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

ino_t InodeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

class IdleIndexTest : public QObject {
    Q_OBJECT

    WindowFixture w_;
    IdleIndexer* indexer_ = nullptr;
    // What the indexing thread met before a file: set there, read here.
    std::atomic<bool> reached_{false}, sawStop_{false};

    // Before the file at `place` of the first pass, the indexing thread waits
    // for the stop flag.
    void WaitForStopBefore(size_t place) {
        indexer_->SetBeforeFile([this, place](size_t file, const std::atomic<bool>& stop) {
            if (file != place || reached_) return;
            reached_ = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!stop && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawStop_ = stop.load();
        });
    }

    QLabel* Line() { return w_.Find<QLabel>("LblIndexing"); }

    // Big logs a.log (and c.log when two) and a small b.log in logs/.
    QString Logs(int big) {
        WriteBytes(w_.Path("logs/a.log"), BigLog(0));
        if (big > 1) WriteBytes(w_.Path("logs/c.log"), BigLog(1));
        WriteBytes(w_.Path("logs/b.log"), "2026-03-10 00:00:00\tsmall\tlogin\n");
        return w_.Path("logs");
    }
    std::vector<std::string> Files(int big) {
        std::vector<std::string> files{w_.Path("logs/a.log").toStdString(),
                                       w_.Path("logs/b.log").toStdString()};
        if (big > 1) files.push_back(w_.Path("logs/c.log").toStdString());
        return files;
    }

    // The rare term's lines as the window shows them.
    QStringList Found() {
        if (!w_.Search(kRare)) return {"the search did not end"};
        return Lines(w_.window->CurrentMemo());
    }

    void ClickIndexWhenIdle() {
        w_.window->Envirnoment1Click();
        w_.window->FmEnvirnoment()->findChild<QCheckBox*>("CBIndexWhenIdle")->click();
        w_.window->FmEnvirnoment()->findChild<QPushButton*>("BtnOK")->click();
    }

  private slots:
    void init() {
        reached_ = false;
        sawStop_ = false;
        w_.Fresh();
        indexer_ = w_.window->Indexer();
        QVERIFY(indexer_);
        QCOMPARE(indexer_->IndexDir(), w_.IndexDir());
        indexer_->SetIdleDelay(40);
    }
    void cleanup() { w_.window.reset(); }

    // A folder opened and left alone: its big log is indexed (the small one
    // is not worth it), the status line says so, and a search then skips the
    // spans that cannot hold its term. A later pass finds the index up to
    // date, leaves it as it is and says nothing.
    void indexesATabsLogWhileIdle() {
        QSignalSpy ended(indexer_, &IdleIndexer::passEnded);
        w_.window->OpenPaths({Logs(1)});
        QVERIFY(ended.wait(5000));
        QCOMPARE(ended.takeFirst().at(0).toBool(), true);
        const std::string index = IndexOf(w_.IndexDir(), w_.Path("logs/a.log"));
        QVERIFY(Exists(index));
        QCOMPARE(QDir(Local(w_.IndexDir())).entryList({"*.idx"}, QDir::Files).size(), 1);
        QVERIFY(Line()->isVisibleTo(w_.window.get()));
        QCOMPARE(Line()->text(), QString("Logs indexed for fast searches: 1 file"));

        const RunOutcome plain = SearchFiles(Files(1), kRare, false, w_.IndexDir());
        const RunOutcome indexed = SearchFiles(Files(1), kRare, true, w_.IndexDir());
        QVERIFY(plain.LinesCounter > 0);
        QCOMPARE(indexed.LinesCounter, plain.LinesCounter);
        QCOMPARE(indexed.Index.FilesIndexed, 1u);
        QVERIFY(indexed.Index.SpansSkipped > 0);

        // The window's own search: same lines; the pass after it only looks.
        const ino_t before = InodeOf(index);
        QCOMPARE(Found().size(), plain.LinesCounter);
        QVERIFY(!Line()->isVisibleTo(w_.window.get()));  // the run's status line
        QVERIFY(ended.wait(5000));
        QCOMPARE(ended.takeFirst().at(0).toBool(), true);
        QCOMPARE(InodeOf(index), before);
        QVERIFY(!Line()->isVisibleTo(w_.window.get()));  // nothing new to tell
    }

    // A run that starts while a pass indexes stops it: the pass sees the
    // stop before the next file and touches it no more; the search finds
    // what it finds without the index; once the window is idle again, the
    // pass goes on and indexes the rest.
    void aRunStopsThePass() {
        WaitForStopBefore(1);
        QSignalSpy ended(indexer_, &IdleIndexer::passEnded);
        w_.window->OpenPaths({Logs(2)});
        QTRY_VERIFY_WITH_TIMEOUT(reached_, 5000);
        QVERIFY(indexer_->Indexing());

        // Show: the pass is stopped as the run starts, not at a later look.
        QSignalSpy runs(w_.window.get(), &TFmQuernwick::runFinished);
        w_.Find<QLineEdit>("EdtSearchString")->setText(kRare);
        w_.window->BtnSearchClick();
        QVERIFY(w_.window->Running());
        QVERIFY(!indexer_->Indexing());
        QVERIFY(runs.wait(20000));
        const QStringList found = Lines(w_.window->CurrentMemo());
        QTRY_VERIFY_WITH_TIMEOUT(sawStop_, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);
        QCOMPARE(ended.takeFirst().at(0).toBool(), false);
        // The first of the two big logs is indexed, the second not touched.
        const std::string a = IndexOf(w_.IndexDir(), w_.Path("logs/a.log"));
        const std::string c = IndexOf(w_.IndexDir(), w_.Path("logs/c.log"));
        QCOMPARE(Exists(a) + Exists(c), 1);
        const std::string first = Exists(a) ? a : c;
        const RunOutcome plain = SearchFiles(Files(2), kRare, false, w_.IndexDir());
        QCOMPARE(found.size(), plain.LinesCounter);

        // Idle again: the rest is indexed; the one up to date costs a look.
        const ino_t before = InodeOf(first);
        QVERIFY(ended.wait(5000));
        QCOMPARE(ended.takeFirst().at(0).toBool(), true);
        QVERIFY(Exists(a) && Exists(c));
        QCOMPARE(InodeOf(first), before);
        QCOMPARE(Line()->text(), QString("Logs indexed for fast searches: 2 files"));
        QCOMPARE(Found(), found);
        const RunOutcome indexed = SearchFiles(Files(2), kRare, true, w_.IndexDir());
        QCOMPARE(indexed.Index.FilesIndexed, 2u);
        QCOMPARE(indexed.LinesCounter, plain.LinesCounter);
    }

    // Logs that cannot be indexed (here: the index folder cannot be made) are
    // named in the status line, without a message box, and only once: the
    // pass after the next search passes over them without a word.
    void aFailureIsNamedOnce() {
        WriteBytes(w_.Path("plain"), "a file where the index folder should be");
        indexer_->SetIndexDir(w_.Path("plain/index").toStdString());
        QSignalSpy ended(indexer_, &IdleIndexer::passEnded);
        w_.window->OpenPaths({Logs(1)});
        QVERIFY(ended.wait(5000));
        QCOMPARE(ended.takeFirst().at(0).toBool(), true);
        QCOMPARE(Line()->toolTip(), "Not indexed: Cannot write the index " +
                                        w_.Path("plain/index") + ": Not a directory");
        QVERIFY(Line()->isVisibleTo(w_.window.get()));
        QVERIFY(w_.dialogs.Errors.isEmpty() && w_.dialogs.Infos.isEmpty());

        QVERIFY(!Found().isEmpty());
        QVERIFY(ended.wait(5000));
        QVERIFY(!Line()->isVisibleTo(w_.window.get()));
        QVERIFY(w_.dialogs.Errors.isEmpty() && w_.dialogs.Infos.isEmpty());
    }

    // Off, nothing is indexed however long the window is idle; turned off
    // while a pass indexes, the pass stops at once; on again, it indexes.
    void theSettingTurnsItOff() {
        WaitForStopBefore(0);
        QSignalSpy ended(indexer_, &IdleIndexer::passEnded);
        w_.window->OpenPaths({Logs(1)});
        QTRY_VERIFY_WITH_TIMEOUT(reached_, 5000);
        ClickIndexWhenIdle();
        QVERIFY(!w_.window->Settings().IndexWhenIdle);
        QVERIFY(!indexer_->Indexing());
        QTRY_VERIFY_WITH_TIMEOUT(sawStop_, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);
        QCOMPARE(ended.takeFirst().at(0).toBool(), false);

        // Many idle delays, a run and more: no pass.
        QCOMPARE(Found().size(), SearchFiles(Files(1), kRare, false, w_.IndexDir()).LinesCounter);
        QTest::qWait(400);
        QCOMPARE(ended.size(), 0);
        QVERIFY(!Exists(IndexOf(w_.IndexDir(), w_.Path("logs/a.log"))));
        QVERIFY(!Line()->isVisibleTo(w_.window.get()));

        ClickIndexWhenIdle();
        QVERIFY(w_.window->Settings().IndexWhenIdle);
        QVERIFY(ended.wait(5000));
        QVERIFY(Exists(IndexOf(w_.IndexDir(), w_.Path("logs/a.log"))));
    }

    // The check box takes effect at once; Cancel takes it back, Defaults
    // turns it on; a save keeps it and a restart reads it; a file written
    // before the setting existed reads as on.
    void theSettingIsKeptLikeTheOthers() {
        auto* box = w_.window->FmEnvirnoment()->findChild<QCheckBox*>("CBIndexWhenIdle");
        QVERIFY(box);
        QCOMPARE(box->text(), QString("Index the logs while idle"));
        QVERIFY(box->isChecked());
        QVERIFY(w_.window->Settings().IndexWhenIdle);

        w_.window->Envirnoment1Click();
        box->click();
        QVERIFY(!w_.window->Settings().IndexWhenIdle);
        w_.window->FmEnvirnoment()->findChild<QPushButton*>("BtnCancel")->click();
        QVERIFY(w_.window->Settings().IndexWhenIdle);
        QVERIFY(box->isChecked());

        ClickIndexWhenIdle();
        w_.window->Envirnoment1Click();
        w_.window->FmEnvirnoment()->findChild<QPushButton*>("BtnDefaults")->click();
        QVERIFY(box->isChecked());
        QVERIFY(w_.window->Settings().IndexWhenIdle);
        w_.window->FmEnvirnoment()->findChild<QPushButton*>("BtnCancel")->click();
        QVERIFY(!w_.window->Settings().IndexWhenIdle);  // Cancel goes back to the showing

        w_.window->SaveDefaultConfig1Click();
        QVERIFY(ReadBytes(Local(w_.SettingsPath())).find("\r\nIndexWhenIdle=0\r\n") !=
                std::string::npos);
        w_.Start();
        QVERIFY(!w_.window->Settings().IndexWhenIdle);
        QVERIFY(!w_.window->FmEnvirnoment()->findChild<QCheckBox*>("CBIndexWhenIdle")->isChecked());

        std::string text = ReadBytes(Local(w_.SettingsPath()));
        text.erase(text.find("IndexWhenIdle=0\r\n"));
        WriteBytes(Local(w_.SettingsPath()), text);
        w_.Start();
        QVERIFY(w_.window->Settings().IndexWhenIdle);
        QVERIFY(w_.window->FmEnvirnoment()->findChild<QCheckBox*>("CBIndexWhenIdle")->isChecked());
    }
};

QTEST_MAIN(IdleIndexTest)
#include "tst_idleindex.moc"
