// The configuration commands of the main window: Import Config, Export
// Config, Save Config and Auto Save Config, and a settings file written after
// every dialog has been used, read back by the next start.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "WindowFixture.h"
#include "ui/dialogs/ColorBox.h"
#include "ui/dialogs/TFmEnvirnoment.h"
#include "ui/dialogs/TFmSetNames.h"
#include "ui/view/ResultView.h"

using namespace tallyrook;
using namespace tallyrook::ui;
using tallyrook::ui::test::ReadBytes;
using tallyrook::ui::test::WindowFixture;
using tallyrook::ui::test::WriteBytes;

namespace {

// A settings file far from the first-start values.
std::string FullFile() {
    // CRLF lines of key=value, with -1 for a check that is on; the auto save test below also finds
    // 0 for off.
    std::string text =
        "UseNotepad=-1\r\nAutoSaveConfig=-1\r\nBackgroundColor=clAqua\r\n"
        "FontSize=20\r\nSelectedSet=6\r\nLastDir=/srv/logs\r\nSeparator=;\r\n"
        "CacheType=0\r\nCaseSensitivity=-1\r\nCodePage=KOI8-R\r\n";
    // Eight presets of 32 columns, all on: 8 names and 256 column keys. With nothing off or blank
    // here, a value that an import should have cleared shows up at once.
    for (int n = 0; n < 8; ++n) {
        text += "Name" + std::to_string(n) + "=P" + std::to_string(n) + "\r\n";
        for (int c = 0; c < 32; ++c)
            text += "Tab" + std::to_string(n) + "_" + std::to_string(c) + "=-1\r\n";
    }
    return text;
}

}  // namespace

class ConfigCommandsTest : public QObject {
    Q_OBJECT

    WindowFixture w_;

    // Actions are found by object name and then triggered, so a test runs through the signal
    // connection as well as the command behind it.
    QAction* Action(const char* name) { return w_.Find<QAction>(name); }
    template <typename T>
    T* Env(const char* name) {
        // findChild returns null when the dialog has no child of this type and name. Callers use
        // the result at once, so renaming a widget crashes the test instead of failing a check.
        return w_.window->FmEnvirnoment()->findChild<T*>(name);
    }
    // What a save would write now.
    std::string Saved() {
        // This overwrites Settings.cfg. A test that has to show that a command wrote nothing must
        // read the file with ReadBytes instead.
        w_.window->SaveDefaultConfig1Click();
        return ReadBytes(w_.Path("Settings.cfg"));
    }

  private slots:
    // The settings file has to be in place before Start, because it is the start that reads it.
    void init() {
        w_.Fresh();
        WriteBytes(w_.Path("Settings.cfg"), FullFile());
        w_.Start();
    }
    // w_ outlives each test, and Qt Test calls cleanup even after a failed check, so a test that
    // returned early leaves no window behind.
    void cleanup() { w_.window.reset(); }

    // Keys the file lacks take their absent values, not those held before.
    void importOfAPartialFileTakesTheAbsentValues() {
        // Read from disk here and again at the end: Saved() at the end would itself write the
        // imported settings.
        const std::string before = ReadBytes(w_.Path("Settings.cfg"));
        // FontSize and Name2 differ from FullFile, so the new values are visible. The keys left
        // out had other values there than their absent ones, so a value that was kept is visible
        // too.
        WriteBytes(w_.Path("part.cfg"),
                   "UseNotepad=-1\r\nFontSize=14\r\nName2=abc\r\nTab2_5=-1\r\n");
        // The answer is queued before the trigger, because the fake chooser returns it during the
        // call.
        w_.dialogs.Choices.push_back(w_.Path("part.cfg"));
        Action("LoadConfig1")->trigger();
        // The chooser opens in the home folder although LastDir is /srv/logs at this moment.
        QCOMPARE(w_.dialogs.Asked.first(), "OpenFile: " + QDir::homePath() + " | *.cfg (*.cfg)");
        QVERIFY2(w_.dialogs.Errors.isEmpty(), qPrintable(w_.dialogs.Errors.join("\n")));

        const ConfigurableSettings& s = w_.window->Settings();
        const ViewState& state = w_.window->State();
        QVERIFY(Action("UseNotepad1")->isChecked());
        QVERIFY(!Action("AutoSaveConfig1")->isChecked());
        QVERIFY(!s.AutoSaveConfig);
        // Asked of a view rather than of the settings, so the imported size must have reached the
        // widget.
        QCOMPARE(w_.window->View(7)->viewFont().pointSize(), 14);
        QCOMPARE(s.BackgroundColor, kClBtnFace);
        QCOMPARE(state.ActiveState().SelectedSet, uint8_t{0});
        QCOMPARE(s.LastDir, std::string());
        QCOMPARE(s.Separator, '\0');
        QCOMPARE(s.CacheType, uint8_t{1});
        QVERIFY(!s.CaseSensitivity);
        QCOMPARE(s.CodePage, CodePageId::Windows1251);
        const std::array<std::string, 8> names{"", "", "abc", "", "", "", "", ""};
        QCOMPARE(state.PresetNames, names);
        // Tab2_5 sets bit 5 of row 2, a mask of 1 << 5 = 32. The other rows must be 0, although
        // their 32 columns were all on before.
        for (int n = 0; n < 8; ++n)
            QCOMPARE(MaskOfRow(state.PresetColumns[n]), ColumnMask(n == 2 ? 1u << 5 : 0));
        // The advanced dialog shows the same.
        QCOMPARE(Env<QLineEdit>("EdtSeparator")->text(), QString());
        QVERIFY(!Env<QCheckBox>("CBCS")->isChecked());
        // CacheType 1 goes with this button; the last test shows RBSwapMemory giving 0.
        QVERIFY(Env<QRadioButton>("RBSwapHD")->isChecked());
        QCOMPARE(Env<ColorBox>("ClBBackground")->currentText(), QString("clBtnFace"));
        QCOMPARE(Env<QComboBox>("CmBFontSize")->currentText(), QString("14"));
        QCOMPARE(Env<QComboBox>("CmBCodePage")->currentText(), QString("Windows-1251"));
        // An import writes nothing.
        QCOMPARE(ReadBytes(w_.Path("Settings.cfg")), before);
    }

    void importOfAFileThatDoesNotExistChangesNothing() {
        // Comparing what a save writes before and after covers the settings in the file without
        // naming them one by one.
        const std::string before = Saved();
        w_.dialogs.Choices.push_back(w_.Path("none.cfg"));
        w_.window->LoadConfig1Click();
        QCOMPARE(w_.dialogs.Errors,
                 QStringList{QString::fromUtf8("Файл не существует: ") + w_.Path("none.cfg")});
        QCOMPARE(Saved(), before);
        // The one queued choice is used up, and with an empty queue the fake answers as Cancel
        // does.
        w_.window->LoadConfig1Click();  // Cancel: nothing more is said
        QCOMPARE(w_.dialogs.Errors.size(), 1);
        QCOMPARE(Saved(), before);
    }

    void exportAsksBeforeReplacing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("file");  // the file written
        // Where no file exists the answer is false but written is true, so an export that asked
        // needlessly would fail the row. File names must sort before Settings.cfg ignoring case,
        // as mine and old do, because the last check compares a sorted folder listing.
        QTest::newRow("new file") << "mine.cfg" << false << false << true << "mine.cfg";
        // Import's filter shows it.
        QTest::newRow("name without extension gets .cfg")
            << "mine" << false << false << true << "mine.cfg";
        QTest::newRow("other extension, as typed")
            << "mine.txt" << false << false << true << "mine.txt";
        QTest::newRow("existing, No") << "old.cfg" << true << false << false << "old.cfg";
        QTest::newRow("existing, Yes") << "old.cfg" << true << true << true << "old.cfg";
    }
    void exportAsksBeforeReplacing() {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(bool, exists);
        QFETCH(bool, answer);
        QFETCH(bool, written);
        // An export must hold the same bytes as a save, so the save's output is the expected
        // content. It also leaves Settings.cfg in the folder, which the last check counts in.
        const std::string current = Saved();
        if (exists) WriteBytes(w_.Path(name), "keep");
        w_.dialogs.Choices.push_back(w_.Path(name));
        w_.dialogs.Answers.push_back(answer);
        Action("SaveConfig1")->trigger();
        QCOMPARE(w_.dialogs.Asked.first(),
                 "SaveFile: " + QDir::homePath() + " | newconfig.cfg | *.cfg (*.cfg)");
        const QStringList asked =
            exists
                ? QStringList{"Info: File " + name + " already exists. Do you want to replase it?"}
                : QStringList{};
        QCOMPARE(w_.dialogs.Questions, asked);
        QCOMPARE(ReadBytes(w_.Path(file)), written ? current : std::string("keep"));
        // Nothing but the chosen file.
        QCOMPARE(QDir(w_.dir->path()).entryList(QDir::Files), (QStringList{file, "Settings.cfg"}));
    }

    // Each click writes the file with the new state of the check.
    void autoSaveToggleWritesAtOnce() {
        // With no settings file auto save starts on, whereas an imported file that merely lacks
        // the key turns it off.
        QFile::remove(w_.Path("Settings.cfg"));
        w_.Start();
        QVERIFY(Action("AutoSaveConfig1")->isChecked());
        // A checkable action flips its check before it emits triggered, so the command already
        // sees the new state.
        Action("AutoSaveConfig1")->trigger();
        // The line breaks on both sides make this match the whole line, not part of a longer key
        // or value.
        QVERIFY(ReadBytes(w_.Path("Settings.cfg")).find("\r\nAutoSaveConfig=0\r\n") !=
                std::string::npos);
        w_.Start();
        QVERIFY(!Action("AutoSaveConfig1")->isChecked());
        Action("AutoSaveConfig1")->trigger();
        QVERIFY(ReadBytes(w_.Path("Settings.cfg")).find("\r\nAutoSaveConfig=-1\r\n") !=
                std::string::npos);
        // Use Notepad only flips its check.
        const std::string before = ReadBytes(w_.Path("Settings.cfg"));
        // Auto save is on again here, and even so this click must not write.
        Action("UseNotepad1")->trigger();
        QCOMPARE(ReadBytes(w_.Path("Settings.cfg")), before);
    }

    void saveFailuresAreReported() {
        w_.window->SetSettingsPath(w_.Path("absent/Settings.cfg").toStdString());
        Action("SaveDefaultConfig1")->trigger();
        QCOMPARE(w_.dialogs.Infos.size(), 1);
        // Only the start of the message is fixed; what follows the folder name is left open.
        QVERIFY(w_.dialogs.Infos.first().startsWith("Error 4294967295\n" + w_.Path("absent")));
        // The save must not create the missing folder to get its file written.
        QVERIFY(!QFile::exists(w_.Path("absent")));
    }

    // Every dialog used, saved, and read back by the next start.
    void aFileWrittenAfterEveryDialogReadsBackTheSameState() {
        // Begins without FullFile, which already has UseNotepad on, so the click below would turn
        // it off, and CacheType 0, so choosing memory would prove nothing.
        QFile::remove(w_.Path("Settings.cfg"));
        w_.Start();
        TFmEnvirnoment* env = w_.window->FmEnvirnoment();
        w_.window->Envirnoment1Click();
        Env<QComboBox>("CmBFontSize")->setCurrentIndex(13);
        // The handler is called directly, so this step does not depend on which signal of the box
        // it is connected to.
        env->CmBFontSizeChange();
        auto* picker = Env<ColorBox>("ClBBackground");
        // findText gives -1 for a missing entry, and index -1 clears the selection, so a renamed
        // entry surfaces only in the checks after the restart.
        picker->setCurrentIndex(picker->findText("clTeal"));
        env->ClBBackgroundChange();
        Env<QCheckBox>("CBCS")->setChecked(false);
        Env<QLineEdit>("EdtSeparator")->setText(",");
        Env<QRadioButton>("RBSwapMemory")->setChecked(true);
        auto* pages = Env<QComboBox>("CmBCodePage");
        pages->setCurrentIndex(pages->findText("CP866"));
        env->BtnOKClick();

        TFmSetNames* names = w_.window->FmSetNames();
        w_.window->ChangesetNames1Click();
        names->findChild<QLineEdit*>("EdtSet2Name")->setText("coin");
        // Widget numbers count from 1 and presets from 0, so EdtSet2Name fills PresetNames[1].
        // There coin comes back as COIN, while this Cyrillic name stays in lower case.
        names->findChild<QLineEdit*>("EdtSet5Name")->setText(QString::fromUtf8("чат"));
        names->BtnOKClick();

        // Eight fields give columns 0 to 7, enough for CB5 to have a column of its own.
        WriteBytes(w_.Path("logs/a.log"), "0,1,2,3,4,5,6,7\n");  // the separator set above
        w_.window->OpenPaths({w_.Path("logs")});  // the last folder, and columns to click
        QVERIFY(w_.Find<QCheckBox>("CB5")->isEnabled());
        // The preset is picked before the column is clicked, since the click changes the preset
        // selected at that time.
        w_.Find<QPushButton>("BtnSet4")->click();  // preset 3 in the current tab
        w_.Find<QCheckBox>("CB5")->click();        // hidden in preset 3
        Action("UseNotepad1")->trigger();
        Action("AutoSaveConfig1")->trigger();  // off, and written
        w_.window->About1Click();
        w_.window->License1Click();
        // Taken before the restart, as the text that the restarted window has to reproduce.
        const std::string saved = Saved();

        w_.Start();
        const ConfigurableSettings& s = w_.window->Settings();
        const ViewState& state = w_.window->State();
        QCOMPARE(s.Views.FontSize, 14);
        QCOMPARE(w_.window->View(3)->viewFont().pointSize(), 14);
        // Teal has no red and 0x80 each of green and blue; with red in the lowest byte that is
        // 0x00808000.
        QCOMPARE(s.BackgroundColor, 0x00808000u);
        QVERIFY(!s.CaseSensitivity);
        QCOMPARE(s.Separator, ',');
        QCOMPARE(s.CacheType, uint8_t{0});
        QCOMPARE(s.CodePage, CodePageId::Cp866);
        QVERIFY(s.UseNotepad);
        QVERIFY(!s.AutoSaveConfig);
        QCOMPARE(s.LastDir, w_.Path("logs").toStdString());
        QCOMPARE(state.PresetNames[1], std::string("COIN"));
        QCOMPARE(w_.Find<QPushButton>("BtnSet5")->text(), QString::fromUtf8("чат"));
        QCOMPARE(state.ActiveState().SelectedSet, uint8_t{3});
        // Preset 3 had all columns on at first start, and the click on CB5 cleared bit 5 alone.
        QCOMPARE(MaskOfRow(state.PresetColumns[3]), kAllColumns & ~(ColumnMask{1} << 5));
        QVERIFY(!w_.Find<QCheckBox>("CB5")->isChecked());
        QCOMPARE(Env<QLineEdit>("EdtSeparator")->text(), QString(","));
        QVERIFY(Env<QRadioButton>("RBSwapMemory")->isChecked());
        QCOMPARE(Env<QComboBox>("CmBCodePage")->currentText(), QString("CP866"));
        // And writes the same file again.
        QCOMPARE(Saved(), saved);
    }
};

// The Q_OBJECT class is declared in this .cpp, so its moc output must be included after it.
QTEST_MAIN(ConfigCommandsTest)
#include "tst_configcommands.moc"
