// The message boxes and choosers the window shows, the questions asked before
// writing over a file and after choosing one to open, the desktop opener's
// refusal of what is no file, and the fake that window tests answer with.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "FakeDialogs.h"
#include "ui/dialogs/Dialogs.h"

using tallyrook::ui::ChooseExistingFile;
using tallyrook::ui::kAnyFileFilter;
using tallyrook::ui::kConfigFilter;
using tallyrook::ui::kTextFilter;
using tallyrook::ui::MayReplace;
using tallyrook::ui::OpenWithDesktop;
using tallyrook::ui::QtDialogs;
using tallyrook::ui::test::FakeDialogs;

// Lets Box travel through the QVariant cells of a test table, for addColumn and QFETCH. The macro
// must stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(QtDialogs::Box)

namespace {

// WriteOnly creates the file, or empties one that is there; the destructor closes it.
void Touch(const QString& path) {
    QFile file(path);
    // QVERIFY returns from this helper only. The failure is recorded, but the calling test runs on
    // without its file.
    QVERIFY(file.open(QIODevice::WriteOnly));
}

}  // namespace

// Boxes and choosers are built by the Make functions and inspected without being shown, so no test
// waits for a user. The rest runs against FakeDialogs, which takes its answers from queues filled
// beforehand.
class DialogsTest : public QObject {
    Q_OBJECT

  private slots:
    void boxes_data() {
        QTest::addColumn<QtDialogs::Box>("box");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QMessageBox::StandardButtons>("buttons");
        QTest::addColumn<QMessageBox::StandardButton>("defaultButton");
        QTest::addColumn<QMessageBox::StandardButton>("escapeButton");
        using B = QMessageBox;
        using Box = QtDialogs::Box;
        // The caller's caption is "Caption": Info and Error keep their own.
        QTest::newRow("info") << Box::Info << "Info" << B::Information << B::StandardButtons(B::Ok)
                              << B::NoButton << B::NoButton;
        // NoButton in the last two columns means that the row makes no claim about that button.
        QTest::newRow("error") << Box::Error << "Error" << B::Critical << B::StandardButtons(B::Ok)
                               << B::NoButton << B::NoButton;
        QTest::newRow("confirm") << Box::Confirm << "Caption" << B::Question << (B::Ok | B::Cancel)
                                 << B::Cancel << B::Cancel;
        // The default button accepts here but declines in the confirm row; Escape declines in
        // both.
        QTest::newRow("yes or no")
            << Box::YesNo << "Caption" << B::NoIcon << (B::Yes | B::No) << B::Yes << B::No;
    }
    void boxes() {
        QFETCH(QtDialogs::Box, box);
        QFETCH(QString, title);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(QMessageBox::StandardButtons, buttons);
        QFETCH(QMessageBox::StandardButton, defaultButton);
        QFETCH(QMessageBox::StandardButton, escapeButton);
        const auto b =
            QtDialogs::MakeBox(box, QStringLiteral("Caption"), QStringLiteral("Text"), nullptr);
        QCOMPARE(b->windowTitle(), title);
        QCOMPARE(b->text(), QStringLiteral("Text"));
        QCOMPARE(b->icon(), icon);
        QCOMPARE(b->standardButtons(), buttons);
        // For NoButton there is no button to compare with, so the check is left out.
        if (defaultButton != QMessageBox::NoButton)
            QCOMPARE(b->defaultButton(), b->button(defaultButton));
        if (escapeButton != QMessageBox::NoButton)
            QCOMPARE(b->escapeButton(), b->button(escapeButton));
    }

    void openChooserTakesAnyTypedNameAndShowsHiddenFiles() {
        QTemporaryDir dir;
        const auto d = QtDialogs::MakeChooser(QtDialogs::Chooser::OpenFile, dir.path(), {},
                                              kAnyFileFilter, nullptr);
        QCOMPARE(d->acceptMode(), QFileDialog::AcceptOpen);
        // ExistingFile would refuse a typed name of a missing file itself.
        QCOMPARE(d->fileMode(), QFileDialog::AnyFile);
        QVERIFY(d->filter().testFlag(QDir::Hidden));
        QCOMPARE(d->nameFilters(), QStringList{kAnyFileFilter});
        // Compared as QDir and not as text, so two spellings of the same folder count as equal.
        QCOMPARE(QDir(d->directory()), QDir(dir.path()));
        // With Qt's own dialog the settings checked above are carried out by Qt and not left to
        // the platform's chooser.
        QVERIFY(d->testOption(QFileDialog::DontUseNativeDialog));
    }

    void folderChooser_data() {
        QTest::addColumn<bool>("withDir");
        QTest::newRow("last folder") << true;
        QTest::newRow("no last folder: home") << false;
    }
    void folderChooser() {
        QFETCH(bool, withDir);
        QTemporaryDir dir;
        // An empty folder name stands for having no last folder, and the chooser must then start
        // in the home folder.
        const auto d = QtDialogs::MakeChooser(QtDialogs::Chooser::OpenFolder,
                                              withDir ? dir.path() : QString(), {}, {}, nullptr);
        QCOMPARE(d->windowTitle(), QStringLiteral("Select Directory"));
        QCOMPARE(d->fileMode(), QFileDialog::Directory);
        // Qt honours ShowDirsOnly only in Directory mode, so this option depends on the file mode
        // checked above.
        QVERIFY(d->testOption(QFileDialog::ShowDirsOnly));
        // ReadOnly keeps folders from being created, renamed or deleted while one is being picked.
        QVERIFY(d->testOption(QFileDialog::ReadOnly));
        QCOMPARE(QDir(d->directory()), QDir(withDir ? dir.path() : QDir::homePath()));
    }

    void saveChooserProposesTheNameAndAddsNothing() {
        QTemporaryDir dir;
        const auto d = QtDialogs::MakeChooser(QtDialogs::Chooser::SaveFile, dir.path(),
                                              QStringLiteral("result.txt"), kTextFilter, nullptr);
        QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);
        // The proposal comes back as a full path in the given folder, although no such file exists
        // there.
        QCOMPARE(d->selectedFiles(), QStringList{dir.filePath(QStringLiteral("result.txt"))});
        // With no default suffix Qt returns a typed name unchanged. The export command adds its
        // own extension, turning mine into mine.cfg.
        QCOMPARE(d->defaultSuffix(), QString());
        // The caller asks before replacing a file (MayReplace), once.
        QVERIFY(d->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(d->nameFilters(), QStringList{kTextFilter});
    }

    void mayReplace_data() {
        QTest::addColumn<QString>("existing");  // what stands at the path: "", "file" or "folder"
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("mayWrite");
        QTest::addColumn<bool>("asked");
        // No answer is queued, so a needless question would be declined by the fake and the row
        // would fail.
        QTest::newRow("nothing there") << "" << QList<bool>{} << true << false;
        QTest::newRow("file, yes") << "file" << QList<bool>{true} << true << true;
        QTest::newRow("file, no") << "file" << QList<bool>{false} << false << true;
        // A folder at the path raises the same question as a file: what counts is that something
        // has the name.
        QTest::newRow("folder, no") << "folder" << QList<bool>{false} << false << true;
    }
    void mayReplace() {
        QFETCH(QString, existing);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, mayWrite);
        QFETCH(bool, asked);
        QTemporaryDir dir;
        // The question is expected to show this name without its folder, and the space in it must
        // come through unchanged.
        const QString path = dir.filePath(QStringLiteral("out 1.txt"));
        if (existing == "file") Touch(path);
        if (existing == "folder") QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out 1.txt")));
        FakeDialogs dialogs;
        dialogs.Answers.assign(answers.begin(), answers.end());
        QCOMPARE(MayReplace(dialogs, path), mayWrite);
        const QStringList question{
            "Info: File out 1.txt already exists. Do you want to replase it?"};
        QCOMPARE(dialogs.Questions, asked ? question : QStringList());
        // An answer left over would mean that fewer questions were asked than the row provides
        // for.
        QVERIFY(dialogs.Answers.empty());
    }

    void chooseExistingFile_data() {
        QTest::addColumn<QString>("chosen");  // in a folder that holds the file "a.log"
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("error");
        QTest::newRow("existing file") << "a.log" << true << QString();
        QTest::newRow("typed missing name") << "b.log" << false << "Файл не существует: ";
        // The dot leads to the folder itself, which exists but is no file, so it gets the same
        // message as a missing name.
        QTest::newRow("folder") << "." << false << "Файл не существует: ";
        // Cancel is silent: with an empty error text only the chooser call is expected in the
        // record.
        QTest::newRow("cancel") << QString() << false << QString();
    }
    void chooseExistingFile() {
        QFETCH(QString, chosen);
        QFETCH(bool, accepted);
        QFETCH(QString, error);
        QTemporaryDir dir;
        Touch(dir.filePath(QStringLiteral("a.log")));
        // An empty choice must stay empty to mean Cancel; filePath would turn it into the path of
        // the folder and test the wrong case.
        const QString path = chosen.isEmpty() ? QString() : dir.filePath(chosen);
        FakeDialogs dialogs;
        dialogs.Choices = {path};
        // The folder /logs need not exist, since the fake only records it.
        QCOMPARE(ChooseExistingFile(dialogs, QStringLiteral("/logs"), kConfigFilter),
                 accepted ? path : QString());
        QStringList expected{"OpenFile: /logs | " + kConfigFilter};
        // The row holds just the start of the message. The path is added here because the
        // temporary folder gets its name at run time.
        if (!error.isEmpty()) expected << "Error: " + error + path;
        QCOMPARE(dialogs.Asked, expected);
    }

    void desktopOpenerRefusesWhatIsNoFile() {
        QTemporaryDir dir;
        // Only paths that must be refused are passed, since an existing file would go on to the
        // desktop and start a program. The three cases are a missing file, a folder that exists
        // and an empty path.
        QVERIFY(!OpenWithDesktop(dir.filePath(QStringLiteral("missing.txt"))));
        QVERIFY(!OpenWithDesktop(dir.path()));
        QVERIFY(!OpenWithDesktop(QString()));
    }

    // Window tests read their answers back from the fake: it must hand them
    // out in order, fall back to Cancel, and record every call.
    void fakeAnswersInOrderAndRecordsEveryCall() {
        FakeDialogs dialogs;
        // Called through the base type, as the window does, so the default arguments are those
        // declared in Dialogs; that is where the filters recorded below come from.
        tallyrook::ui::Dialogs& d = dialogs;
        // Confirm and AskYesNo draw on the same queue. Two answers for three questions leave q3
        // without one, so it is declined and marked in the record.
        dialogs.Answers = {true, false};
        // The empty second choice is a queued Cancel and gets no mark. SaveFile then finds the
        // queue empty and also returns an empty path, but is marked.
        dialogs.Choices = {"/a.log", ""};
        // The one result goes to the help file. The link after it finds the queue empty and
        // succeeds without a mark, so here the fallback is true, unlike for questions.
        dialogs.OpenResults = {false};
        QVERIFY(d.Confirm("Confirmation", "Clear tab 'a.lo'?"));
        QVERIFY(!d.AskYesNo("Info", "q2"));
        QVERIFY(!d.AskYesNo("Info", "q3"));
        QCOMPARE(d.OpenFile("/logs"), QStringLiteral("/a.log"));
        QCOMPARE(d.OpenFolder(QString()), QString());
        QCOMPARE(d.SaveFile("/out", "result.txt"), QString());
        QVERIFY(!d.OpenFileWithDesktop("/help.txt"));
        QVERIFY(d.OpenUrl(QUrl("mailto:someone@example.org")));
        d.Info("i");
        d.Error("e");
        // Asked holds calls of all kinds in one list, so it also proves their order across kinds.
        QCOMPARE(dialogs.Asked, (QStringList{
                                    "Confirm: Confirmation: Clear tab 'a.lo'?",
                                    "AskYesNo: Info: q2",
                                    "AskYesNo: Info: q3 [no answer]",
                                    "OpenFile: /logs | " + kAnyFileFilter,
                                    "OpenFolder: ",
                                    "SaveFile: /out | result.txt | " + kTextFilter + " [no answer]",
                                    "OpenFileWithDesktop: /help.txt",
                                    "OpenUrl: mailto:someone@example.org",
                                    "Info: i",
                                    "Error: e",
                                }));
        // Questions leaves out the method name and the mark, so q3 looks the same as an answered
        // question.
        QCOMPARE(dialogs.Questions,
                 (QStringList{"Confirmation: Clear tab 'a.lo'?", "Info: q2", "Info: q3"}));
        // The help file is recorded although opening it returned false.
        QCOMPARE(dialogs.Opened, (QStringList{"/help.txt", "mailto:someone@example.org"}));
        QCOMPARE(dialogs.Infos, QStringList{"i"});
        QCOMPARE(dialogs.Errors, QStringList{"e"});
    }
};

// Widgets need a QApplication even when they are never shown, and QTEST_MAIN creates it before the
// tests run.
QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
