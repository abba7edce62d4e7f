// Saving a result: CR LF line breaks, the code page's own bytes, and an
// atomic replace that leaves the old file alone when it fails.

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestLines.h"
#include "ui/view/FileLineSource.h"
#include "ui/view/ResultView.h"

using namespace tallyrook::ui;

namespace {

// A file that cannot be opened gives a marker text rather than nothing, so it cannot be mistaken
// for the empty file some tests expect.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed check here marks the test as failed but returns from this helper alone; the calling
// test runs on. The file is closed on return, so its bytes can be read by then.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Resident bytes of this process's mapping of path, from /proc/self/smaps.
qint64 MappedResidentBytes(const QString& path) {
    // The caller must treat -1 as a failure: a missing smaps would otherwise look like a small
    // number.
    QFile smaps("/proc/self/smaps");
    if (!smaps.open(QIODevice::ReadOnly)) return -1;
    const QByteArray name = QFile::encodeName(path);
    bool inMapping = false;
    qint64 total = 0;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        // A mapping starts with a header line whose first word is an address range with a '-', and
        // the path stands at its end. The "Rss:" lines that follow belong to that header until the
        // next one. "Rss:  12 kB" adds 12 * 1024 = 12288 bytes, and several mappings of the same
        // file are summed.
        if (!line.isEmpty() && !line.endsWith(':') && line.contains(' ') &&
            !line.startsWith("Rss:") && line.split(' ').first().contains('-'))
            inMapping = line.trimmed().endsWith(name);
        else if (inMapping && line.startsWith("Rss:"))
            total += line.mid(4).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return total;
}

}  // namespace

// Each test works in its own temporary folder, which is removed with its files when the test ends.
// loadFile and saveTo return an empty string on success and the error text otherwise.
class SaveTest : public QObject {
    Q_OBJECT

  private slots:
    void untouchedLegacyResultRoundTrips() {
        QTemporaryDir dir;
        // Every byte from 0x80 up, tabs, an empty line, a line of one space.
        QByteArray high;
        // The counter is an int because a char could not reach the limit of 0x100.
        for (int b = 0x80; b < 0x100; ++b)
            high.append(static_cast<char>(b));
        // Byte 0x98 has no character in Windows-1251, so decoding and encoding again could lose
        // it. The file comes out equal only if the view keeps the bytes themselves.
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

    // Each row starts from the lines "ab" and "cd". The typed text goes in at the start, or into
    // an empty view if everything is deleted first.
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
        // Deleting everything also takes the empty line at the end, which stood for the last CR
        // LF. One line without a break after it is left.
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
        // Skipped for rows that type nothing, so that they save exactly what the steps before
        // left.
        if (!typed.isEmpty()) QVERIFY(view.insertText(typed));
        QCOMPARE(view.saveTo(dir.filePath("r.txt")), QString());
        QCOMPARE(ReadAll(dir.filePath("r.txt")), file);
    }

    void emptyViewSavesEmptyFile() {
        QTemporaryDir dir;
        ResultView view;
        // The file has content beforehand, so a save that skipped the writing because there are no
        // lines would be noticed.
        WriteAll(dir.filePath("r.txt"), "old content");
        QCOMPARE(view.saveTo(dir.filePath("r.txt")), QString());
        QCOMPARE(ReadAll(dir.filePath("r.txt")), QByteArray());
    }

    void replacingKeepsPermissionsAndLeavesNoTemporaryFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.txt");
        WriteAll(path, "old");
        // Set outright, so the expected mode does not depend on the umask. The save puts a new
        // file in the old one's place, and must carry the mode over.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        ResultView view;
        view.setResult(test::Result({"new"}));
        QCOMPARE(view.saveTo(path), QString());
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        // The mask drops the file type bits that st_mode also holds.
        QCOMPARE(st.st_mode & 07777, mode_t{0640});
        // Hidden files are listed too, so that a leftover with a name starting with a dot would
        // show.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"r.txt"});
    }

    void failedSaveLeavesOldAndNoTemporaryFile() {
        QTemporaryDir dir;
        // A folder where the file should go: writing succeeds, the rename fails.
        QVERIFY(QDir(dir.path()).mkdir("taken"));
        // Shows afterwards that the folder's contents were not touched.
        WriteAll(dir.filePath("taken/inside.txt"), "kept");
        ResultView view;
        view.setResult(test::Result({"data"}));
        // Makes the view modified, for the check at the end that a failed save leaves the mark in
        // place.
        view.insertText("x");
        const QString error = view.saveTo(dir.filePath("taken"));
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(dir.filePath("taken")), qPrintable(error));
        QCOMPARE(ReadAll(dir.filePath("taken/inside.txt")), QByteArray("kept"));
        // Folders are listed as well as files: "taken" must be there and nothing beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"taken"});
        QVERIFY(view.isModified());
    }

    // Saving does not create the missing folders; the error names the full path that was asked
    // for.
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
        // One signal for the edit and one for the save; the second carries false.
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
    }

    // Saving, finding or copying over a whole file-backed result reads every
    // line through the file's mapping; the pages read are given back after.
    void walksOverAFileResultGiveTheirMemoryBack_data() {
        QTest::addColumn<QString>("walk");
        QTest::newRow("save") << "save";
        QTest::newRow("find that fails") << "find";
        QTest::newRow("copy everything") << "copy";
    }
    void walksOverAFileResultGiveTheirMemoryBack() {
        QFETCH(QString, walk);
        QTemporaryDir dir;
        const QString path = dir.filePath("result.txt");
        // With its CR LF a line takes 252 bytes. The loop stops at the first size of at least 16
        // MiB: 66577 lines, 16777404 bytes.
        QByteArray line(250, 'x');
        line.append("\r\n");
        QByteArray bytes;
        while (bytes.size() < (16 << 20))
            bytes.append(line);
        WriteAll(path, bytes);
        // As a disk-cached run hands its result file to the view.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        int err = 0;
        std::shared_ptr<const LineSource> source = FileLineSource::Open(fd, err);
        ::close(fd);
        QVERIFY(source);
        ResultView view;
        view.setSource(source);
        if (walk == "save") {
            QCOMPARE(view.saveTo(dir.filePath("out.txt")), QString());
            QCOMPARE(ReadAll(dir.filePath("out.txt")).size(), bytes.size());
        } else if (walk == "find") {
            // A search that finds nothing has to go through all lines to the end.
            QVERIFY(!view.find("absent"));
        } else {
            view.selectAll();
            // Each line gives 250 characters and one "\n", as the CR is not part of the copied
            // text: 66577 * 251 characters.
            QCOMPARE(view.selectedText().size(), bytes.size() / line.size() * 251);
        }
        // Measured while the view and the source are still alive, since the mapping would go with
        // them.
        const qint64 resident = MappedResidentBytes(path);
        // Less than 1 MiB of the 16 may stay in memory, which leaves room for the few pages last
        // used.
        QVERIFY2(resident >= 0 && resident < (1 << 20), qPrintable(QString::number(resident)));
        QCOMPARE(view.lineText(7), QString(250, 'x'));  // still readable
    }

    // A load that fails must leave the result shown before it in place.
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
