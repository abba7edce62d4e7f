// Saving a result: CR LF line breaks, the code page's own bytes, and an
// atomic replace that leaves the old file alone when it fails.

#include <QtTest>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestLines.h"
#include "ui/ResultView.h"

using namespace tallyrook::ui;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class SaveTest : public QObject {
    Q_OBJECT

  private slots:
    void untouchedLegacyResultRoundTrips() {
        QTemporaryDir dir;
        // Every byte from 0x80 up, tabs, an empty line, a line of one space.
        QByteArray high;
        for (int b = 0x80; b < 0x100; ++b)
            high.append(static_cast<char>(b));
        const QByteArray bytes =
            "12:00:01\tKILL\t\xC8\xE3\xF0\xEE\xEA\r\n" + high + "\r\n\r\n \r\n\t\x98\t\r\n";
        WriteAll(dir.filePath("in.txt"), bytes);
        ResultView view;
        QCOMPARE(view.loadFile(dir.filePath("in.txt")), QString());
        QCOMPARE(view.lineCount(), size_t{6});  // five lines and the empty one after the last break
        QCOMPARE(view.lineText(0), QStringLiteral("12:00:01\tKILL\tИгрок"));
        QCOMPARE(view.saveTo(dir.filePath("out.txt")), QString());
        QCOMPARE(ReadAll(dir.filePath("out.txt")), bytes);
    }

    void savesEditsWithCrLf_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("selectAllFirst");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("unedited") << QString() << false << QByteArray("ab\r\ncd\r\n");
        QTest::newRow("typed line break")
            << QStringLiteral("x\ny") << false << QByteArray("x\r\nyab\r\ncd\r\n");
        QTest::newRow("cyrillic typed in code page") << QStringLiteral("Ж") << false
                                                     << QByteArray(
                                                            "\xC6"
                                                            "ab\r\ncd\r\n");
        QTest::newRow("everything replaced, no break at the end")
            << QStringLiteral("only") << true << QByteArray("only");
        QTest::newRow("everything deleted") << QString() << true << QByteArray();
    }
    void savesEditsWithCrLf() {
        QFETCH(QString, typed);
        QFETCH(bool, selectAllFirst);
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        ResultView view;
        view.setResult(test::Result({"ab", "cd"}));
        if (selectAllFirst) {
            view.selectAll();
            view.deleteSelection();
        }
        if (!typed.isEmpty()) QVERIFY(view.insertText(typed));
        QCOMPARE(view.saveTo(dir.filePath("r.txt")), QString());
        QCOMPARE(ReadAll(dir.filePath("r.txt")), file);
    }

    void emptyViewSavesEmptyFile() {
        QTemporaryDir dir;
        ResultView view;
        WriteAll(dir.filePath("r.txt"), "old content");
        QCOMPARE(view.saveTo(dir.filePath("r.txt")), QString());
        QCOMPARE(ReadAll(dir.filePath("r.txt")), QByteArray());
    }

    void replacingKeepsPermissionsAndLeavesNoTemporaryFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.txt");
        WriteAll(path, "old");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        ResultView view;
        view.setResult(test::Result({"new"}));
        QCOMPARE(view.saveTo(path), QString());
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t{0640});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"r.txt"});
    }

    void failedSaveLeavesOldAndNoTemporaryFile() {
        QTemporaryDir dir;
        // A folder where the file should go: writing succeeds, the rename fails.
        QVERIFY(QDir(dir.path()).mkdir("taken"));
        WriteAll(dir.filePath("taken/inside.txt"), "kept");
        ResultView view;
        view.setResult(test::Result({"data"}));
        view.insertText("x");
        const QString error = view.saveTo(dir.filePath("taken"));
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(dir.filePath("taken")), qPrintable(error));
        QCOMPARE(ReadAll(dir.filePath("taken/inside.txt")), QByteArray("kept"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"taken"});
        QVERIFY(view.isModified());
    }

    void missingFolderIsReported() {
        QTemporaryDir dir;
        ResultView view;
        const QString path = dir.filePath("no/such/r.txt");
        const QString error = view.saveTo(path);
        QVERIFY2(error.contains(path), qPrintable(error));
    }

    void saveMarksUnmodified() {
        QTemporaryDir dir;
        ResultView view;
        view.setResult(test::Result({"a"}));
        QSignalSpy spy(&view, &ResultView::modificationChanged);
        view.insertText("b");
        QVERIFY(view.isModified());
        QCOMPARE(view.saveTo(dir.filePath("r.txt")), QString());
        QVERIFY(!view.isModified());
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
    }

    void missingResultFileIsReported() {
        QTemporaryDir dir;
        ResultView view;
        view.setResult(test::Result({"kept"}));
        const QString error = view.loadFile(dir.filePath("absent.txt"));
        QVERIFY2(error.contains("absent.txt"), qPrintable(error));
        QCOMPARE(view.lineText(0), QStringLiteral("kept"));
    }
};

QTEST_MAIN(SaveTest)
#include "tst_save.moc"
