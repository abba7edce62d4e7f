// The advanced settings and preset names dialogs on a running main window:
// what takes effect at once and what on OK, Cancel's return to the moment the
// dialog was shown, Defaults, the colour picker, the code page of logs that
// are not UTF-8, and how preset names are stored.

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QtTest>

#include "WindowFixture.h"
#include "config/ConfigValues.h"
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

// "Привет" in Windows-1251 and in KOI8-R.
const std::string kPrivet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
const std::string kPrivetKoi8 = "\xF0\xD2\xC9\xD7\xC5\xD4";

// Picks an entry as a user does (programmatic changes run no handler).
void Pick(QComboBox* box, int index) {
    // findText gives -1 for a text that is not in the list, and that is caught here. A failure
    // returns from this helper alone, while the test goes on.
    QVERIFY(index >= 0 && index < box->count());
    box->setCurrentIndex(index);
    // Qt emits activated for a user's choice, not for setCurrentIndex, so it is emitted by hand.
    // The index is set first so that a handler reading the box sees the new entry.
    emit box->activated(index);
}

void PickText(QComboBox* box, const QString& text) {
    Pick(box, box->findText(text));
}

}  // namespace

// Every test, and every row of a table, gets a fresh main window from init. The tests work the
// dialogs through their widgets, found by object name, and then compare three things: the
// settings, the look of the window, and what the dialog's own controls show.
class SettingsDialogsTest : public QObject {
    Q_OBJECT

    WindowFixture w_;
    // Owned by the window side, not by the test. It has to be fetched again after w_.Start()
    // before the dialog is used.
    TFmEnvirnoment* env_ = nullptr;

    template <typename T>
    T* Env(const char* name) {
        // Ends the whole run with the widget's name when it is not found. A null pointer would
        // crash the test without saying which name was wrong.
        T* widget = env_->findChild<T*>(name);
        if (!widget) qFatal("no %s in the advanced dialog", name);
        return widget;
    }

    // Every result view, also those of tabs not shown, and the two edits.
    void ExpectLook(int fontSize, const QColor& background) {
        // All 16 views are checked, because a change of font or colour must also reach the ones
        // behind other tabs.
        for (int n = 0; n < 16; ++n) {
            QCOMPARE(w_.window->View(n)->viewFont().pointSize(), fontSize);
            QCOMPARE(w_.window->View(n)->background(), background);
        }
        for (const char* edit : {"EdtSearchString", "EdtFindString"})
            QCOMPARE(w_.Find<QLineEdit>(edit)->palette().color(QPalette::Base), background);
    }

    // The colour that clBtnFace stands for, taken from the window's palette, so the tests do not
    // depend on the desktop's theme.
    QColor Button() const { return w_.window->palette().color(QPalette::Button); }

    // Sets the dialog as a user would and presses OK.
    void Confirm(const QString& separator, bool memory, const QString& codePage) {
        // The dialog is opened first, because opening it is what records the state Cancel returns
        // to.
        w_.window->Envirnoment1Click();
        Env<QLineEdit>("EdtSeparator")->setText(separator);
        Env<QRadioButton>(memory ? "RBSwapMemory" : "RBSwapHD")->setChecked(true);
        PickText(Env<QComboBox>("CmBCodePage"), codePage);
        Env<QPushButton>("BtnOK")->click();
    }

  private slots:
    // Runs before each test and each row, so settings changed by one do not reach the next.
    void init() {
        w_.Fresh();
        env_ = w_.window->FmEnvirnoment();
        QVERIFY(env_);
    }
    // Destroys the window after each test or row. env_ points nowhere valid from then until the
    // next init.
    void cleanup() { w_.window.reset(); }

    void fontColourAndCaseTakeEffectAtOnceTheRestOnOK() {
        ConfigurableSettings& s = w_.window->Settings();
        w_.window->Envirnoment1Click();
        QVERIFY(env_->isVisible());
        QVERIFY(!env_->isModal());
        QCOMPARE(env_->windowTitle(), QString("Advanced Settings"));

        // The list starts at size 1, so the size is the index plus one: entry 13 is 14 points.
        Pick(Env<QComboBox>("CmBFontSize"), 13);
        PickText(Env<ColorBox>("ClBBackground"), "clRed");
        // The box starts checked, so the click turns case sensitivity off.
        Env<QCheckBox>("CBCS")->click();
        ExpectLook(14, QColor(255, 0, 0));
        QVERIFY(!s.CaseSensitivity);

        // Two characters on purpose: OK must take the first and drop the second.
        Env<QLineEdit>("EdtSeparator")->setText(";x");
        Env<QRadioButton>("RBSwapMemory")->click();
        PickText(Env<QComboBox>("CmBCodePage"), "KOI8-R");
        // Still the values from the start. Cache type 1 belongs to RBSwapHD and 0 to RBSwapMemory.
        QCOMPARE(s.Separator, '\t');
        QCOMPARE(s.CacheType, uint8_t{1});
        QCOMPARE(s.CodePage, CodePageId::Windows1251);

        // A save now stores what took effect, not what waits for OK.
        w_.window->SaveDefaultConfig1Click();
        const std::string saved = ReadBytes(w_.Path("Settings.cfg"));
        // The line breaks on both sides make each search match a whole line: "FontSize=14" alone
        // would also be found in "FontSize=140".
        for (const char* line :
             {"\r\nFontSize=14\r\n", "\r\nBackgroundColor=clRed\r\n", "\r\nSeparator=\t\r\n",
              "\r\nCacheType=1\r\n", "\r\nCaseSensitivity=0\r\n", "\r\nCodePage=Windows-1251\r\n"})
            QVERIFY2(saved.find(line) != std::string::npos, line);

        Env<QPushButton>("BtnOK")->click();
        QVERIFY(!env_->isVisible());
        QCOMPARE(s.Separator, ';');  // the first character only
        QCOMPARE(s.CacheType, uint8_t{0});
        QCOMPARE(s.CodePage, CodePageId::Koi8R);
        QVERIFY(!s.CaseSensitivity);
        ExpectLook(14, QColor(255, 0, 0));
    }

    void cancelReturnsToTheMomentOfShowing() {
        ConfigurableSettings& s = w_.window->Settings();
        // Confirms values that differ from the defaults, so that a Cancel that went back to the
        // defaults would fail the checks below.
        Confirm(";", true, "CP866");
        w_.window->Envirnoment1Click();
        // The three changes from here on take effect at once; the separator, cache and code page
        // after them wait for OK. Cancel has to undo both kinds.
        Pick(Env<QComboBox>("CmBFontSize"), 19);
        PickText(Env<ColorBox>("ClBBackground"), "clAqua");
        Env<QCheckBox>("CBCS")->click();
        Env<QLineEdit>("EdtSeparator")->setText(",");
        Env<QRadioButton>("RBSwapHD")->click();
        PickText(Env<QComboBox>("CmBCodePage"), "UTF-8 only");
        Env<QPushButton>("BtnCancel")->click();

        QVERIFY(!env_->isVisible());
        // The font and colour were never confirmed, so they return to the size 9 and button colour
        // the window started with.
        ExpectLook(9, Button());
        QVERIFY(s.CaseSensitivity);
        // The controls must be put back as well as the settings, or the dialog would show the
        // abandoned choices the next time.
        QVERIFY(Env<QCheckBox>("CBCS")->isChecked());
        QCOMPARE(Env<QComboBox>("CmBFontSize")->currentText(), QString("9"));
        QCOMPARE(Env<ColorBox>("ClBBackground")->color(), kClBtnFace);
        QCOMPARE(Env<QLineEdit>("EdtSeparator")->text(), QString(";"));
        QVERIFY(Env<QRadioButton>("RBSwapMemory")->isChecked());
        QCOMPARE(Env<QComboBox>("CmBCodePage")->currentText(), QString("CP866"));
        QCOMPARE(s.Separator, ';');
        QCOMPARE(s.CacheType, uint8_t{0});
        QCOMPARE(s.CodePage, CodePageId::Cp866);
    }

    // Defaults applies separator, cache and code page at once: Cancel then
    // takes back the look and the case, and the edit, but not those.
    void defaultsThenCancel() {
        ConfigurableSettings& s = w_.window->Settings();
        Confirm(";", true, "KOI8-R");
        w_.window->Envirnoment1Click();
        // Size 12, teal and case off are confirmed here, and become what Cancel returns to at the
        // next showing.
        Pick(Env<QComboBox>("CmBFontSize"), 11);
        PickText(Env<ColorBox>("ClBBackground"), "clTeal");
        Env<QCheckBox>("CBCS")->click();
        Env<QPushButton>("BtnOK")->click();
        ExpectLook(12, QColor(0, 128, 128));

        w_.window->Envirnoment1Click();
        Env<QPushButton>("BtnDefaults")->click();
        QVERIFY(env_->isVisible());
        // Defaults gives size 8, not the 9 a fresh window has in these tests.
        ExpectLook(8, Button());
        QCOMPARE(Env<QLineEdit>("EdtSeparator")->text(), QString("\t"));
        QVERIFY(Env<QRadioButton>("RBSwapHD")->isChecked());
        QCOMPARE(s.Separator, '\t');
        QCOMPARE(s.CacheType, uint8_t{1});
        QCOMPARE(s.CodePage, CodePageId::Windows1251);
        QVERIFY(s.CaseSensitivity);

        Env<QPushButton>("BtnCancel")->click();
        ExpectLook(12, QColor(0, 128, 128));
        QVERIFY(!s.CaseSensitivity);
        // From here the controls and the settings differ: the edit shows ";" again while the
        // setting stays a tab, since Defaults had already applied it.
        QCOMPARE(Env<QLineEdit>("EdtSeparator")->text(), QString(";"));
        QVERIFY(Env<QRadioButton>("RBSwapMemory")->isChecked());
        QCOMPARE(Env<QComboBox>("CmBCodePage")->currentText(), QString("KOI8-R"));
        QCOMPARE(s.Separator, '\t');
        QCOMPARE(s.CacheType, uint8_t{1});
        QCOMPARE(s.CodePage, CodePageId::Windows1251);
    }

    // The title-bar close button runs neither OK nor Cancel, and a second
    // "Advanced" while the dialog is open takes no new snapshot.
    void closeButtonAndSecondShow() {
        ConfigurableSettings& s = w_.window->Settings();
        w_.window->Envirnoment1Click();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The dialog is centred in the screen's usable area, and the two halves are rounded
        // separately. A width of 1000 with a dialog of 301 gives 500 - 150 = 350, where (1000 -
        // 301) / 2 would give 349.
        QCOMPARE(env_->pos(), QPoint(area.x() + area.width() / 2 - env_->width() / 2,
                                     area.y() + area.height() / 2 - env_->height() / 2));
        Pick(Env<QComboBox>("CmBFontSize"), 15);
        // The dialog is already open and the font has changed by now.
        w_.window->Envirnoment1Click();
        Env<QLineEdit>("EdtSeparator")->setText("|");
        env_->close();
        QVERIFY(!env_->isVisible());
        // The font had taken effect when it was picked, so closing keeps it. The separator was
        // still waiting for OK and is not applied, but stays in the edit.
        ExpectLook(16, Button());
        QCOMPARE(s.Separator, '\t');
        QCOMPARE(Env<QLineEdit>("EdtSeparator")->text(), QString("|"));

        w_.window->Envirnoment1Click();
        Env<QPushButton>("BtnOK")->click();  // the edit waited for this OK
        QCOMPARE(s.Separator, '|');
        ExpectLook(16, Button());
    }

    // The separator is given as the value of its byte, 0 to 255, with 0 for no separator.
    void separatorEdit_data() {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("separator");
        QTest::newRow("empty: none") << "Windows-1251"
                                     << "" << 0;
        QTest::newRow("first character only") << "Windows-1251"
                                              << ";,|" << int(';');
        QTest::newRow("tab") << "Windows-1251"
                             << "\t" << int('\t');
        // The same character is a different byte in each code page, so the stored separator
        // depends on the code page confirmed along with it.
        QTest::newRow("numero sign in 1251") << "Windows-1251"
                                             << "№" << 0xB9;
        QTest::newRow("numero sign in CP866") << "CP866"
                                              << "№" << 0xFC;
    }
    void separatorEdit() {
        QFETCH(QString, codePage);
        QFETCH(QString, typed);
        QFETCH(int, separator);
        Confirm(typed, false, codePage);
        // char may be signed, in which case 0xB9 would compare as -71 instead of 185.
        QCOMPARE(static_cast<unsigned char>(w_.window->Settings().Separator), separator);
        // And back into the edit from the file at the next start.
        w_.window->SaveDefaultConfig1Click();
        // Starts again from the saved file, so the dialog has to be fetched anew. The byte must
        // turn back into the same character in the edit.
        w_.Start();
        env_ = w_.window->FmEnvirnoment();
        QCOMPARE(static_cast<unsigned char>(w_.window->Settings().Separator), separator);
        // Only the first character was stored, so ";,|" comes back as ";". An empty edit stays
        // empty.
        QCOMPARE(Env<QLineEdit>("EdtSeparator")->text(), typed.left(1));
    }

    // A character with no single byte in the code page cannot be typed.
    void separatorRefusesWhatTheCodePageLacks() {
        w_.window->Envirnoment1Click();
        auto* edit = Env<QLineEdit>("EdtSeparator");
        // The edit holds the current separator when the dialog opens; it is emptied so that only
        // what is typed below can be in it.
        edit->clear();
        // A key event goes through the edit's handling of typed input, which setText would not
        // test.
        const auto type = [edit](const char* utf8) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(utf8));
            QCoreApplication::sendEvent(edit, &key);
        };
        type("ö");  // not in Windows-1251
        QCOMPARE(edit->text(), QString());
        type("ж");
        QCOMPARE(edit->text(), QString::fromUtf8("ж"));
    }

    void colourPicker() {
        auto* picker = Env<ColorBox>("ClBBackground");
        QCOMPARE(picker->count(), 50);
        QStringList expected;
        // The choices are the colour names in table order, without the two that name no actual
        // colour.
        for (const ColorName& c : kColorNames)
            if (c.Value != kClNone && c.Value != kClDefault)
                expected << QString::fromLatin1(c.Name.data(), c.Name.size());
        QStringList shown;
        for (int i = 0; i < picker->count(); ++i)
            shown << picker->itemText(i);
        QCOMPARE(shown, expected);
        QCOMPARE(picker->currentText(), QString("clBtnFace"));

        // Swatches: a plain colour as it is, the desktop's in its palette.
        const QPalette p = picker->palette();
        const struct {
            const char* name;
            QColor color;
        } swatches[] = {{"clMaroon", QColor(128, 0, 0)},
                        {"clSkyBlue", QColor(0xA6, 0xCA, 0xF0)},
                        {"clBtnFace", p.color(QPalette::Button)},
                        {"clWindow", p.color(QPalette::Base)},
                        {"clHighlight", p.color(QPalette::Highlight)},
                        {"clInfoBk", p.color(QPalette::ToolTipBase)}};
        // Only the middle pixel is compared, so a frame drawn around a swatch would make no
        // difference.
        for (const auto& s : swatches) {
            const QImage image =
                picker->itemIcon(picker->findText(s.name)).pixmap(picker->iconSize()).toImage();
            QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), s.color);
        }

        // A colour that is none of the choices, from a file edited by hand,
        // is held and saved as it came.
        WriteBytes(w_.Path("Settings.cfg"), "BackgroundColor=$00112233\r\n");
        w_.Start();
        env_ = w_.window->FmEnvirnoment();
        picker = Env<ColorBox>("ClBBackground");
        // The 50 named colours and one more entry for the value from the file.
        QCOMPARE(picker->count(), 51);
        QCOMPARE(picker->currentText(), QString("$00112233"));
        // The low byte is red and the third is blue: in $00112233 red is 0x33, green 0x22 and blue
        // 0x11.
        ExpectLook(9, QColor(0x33, 0x22, 0x11));
        w_.window->SaveDefaultConfig1Click();
        QVERIFY(ReadBytes(w_.Path("Settings.cfg")).find("\r\nBackgroundColor=$00112233\r\n") !=
                std::string::npos);
    }

    // Each tab's code page is chosen when its run starts: a change of the
    // setting leaves what a tab shows until its next search.
    void codePageSettingTakesEffectAtTheNextSearch() {
        // The same word in KOI8-R bytes, which are not the bytes Windows-1251 has for it. The two
        // logs open in two tabs.
        WriteBytes(w_.Path("koi8.log"), "1\t" + kPrivetKoi8 + "\r\n");
        WriteBytes(w_.Path("utf8.log"), "1\t\xD0\xBC\xD0\xB8\xD1\x80\r\n");  // "мир"
        w_.window->OpenPaths({w_.Path("koi8.log"), w_.Path("utf8.log")});
        // The search itself succeeds; what it finds is counted separately. The word is turned into
        // Windows-1251 bytes, which this log does not contain.
        QVERIFY(w_.Search(QString::fromUtf8("Привет")));
        QCOMPARE(w_.window->State().TabStates[0].LinesCounter, 0);  // sought in Windows-1251

        Confirm("\t", true, "KOI8-R");
        // An empty search shows the log's lines unfiltered, and starts a run that takes up the new
        // code page.
        QVERIFY(w_.Search(""));
        QCOMPARE(w_.window->View(0)->lineText(0), QString::fromUtf8("1\tПривет"));
        QVERIFY(w_.Search(QString::fromUtf8("Привет")));
        QCOMPARE(w_.window->State().TabStates[0].LinesCounter, 1);
        QCOMPARE(w_.Find<QLabel>("Label1")->text(),
                 QString::fromUtf8("Searching records where may bee: \"Привет\""));

        // UTF-8 only: the KOI8-R log no longer decodes, from its next search.
        Confirm("\t", true, "UTF-8 only");
        // The setting has changed but no search has run since, so the text is still decoded as
        // KOI8-R.
        QCOMPARE(w_.window->View(0)->lineText(0), QString::fromUtf8("1\tПривет"));
        QVERIFY(w_.Search(""));
        // None of the six bytes is followed by a valid continuation byte, so each becomes a
        // replacement character of its own.
        QCOMPARE(w_.window->View(0)->lineText(0), "1\t" + QString(6, QChar(0xFFFD)));

        // A UTF-8 log is UTF-8 whatever the setting says.
        w_.Find<QTabWidget>("PCLogLists")->setCurrentIndex(1);
        // In ISO-8859-1 these bytes would read as six Latin characters and signs; the Cyrillic
        // word is found because the log is recognised as UTF-8.
        Confirm("\t", true, "ISO-8859-1");
        QVERIFY(w_.Search(QString::fromUtf8("мир")));
        QCOMPARE(w_.window->View(1)->lineText(0), QString::fromUtf8("1\tмир"));

        // Each tab keeps its search box as typed, whatever its logs' code page
        // (tab 0 now reads its log as ISO-8859-1).
        auto* tabs = w_.Find<QTabWidget>("PCLogLists");
        tabs->setCurrentIndex(0);
        QVERIFY(w_.Search(""));
        w_.Find<QLineEdit>("EdtSearchString")->setText(QString::fromUtf8("Привет"));
        // setText does not count as typing, so the "x" is sent as a real key press; the box then
        // holds text that was edited but not searched for.
        QTest::keyClicks(w_.Find<QLineEdit>("EdtSearchString"), "x");
        tabs->setCurrentIndex(1);
        // The box changes with the tab: here it shows the last search of tab 1, and back on tab 0
        // the unfinished text, Cyrillic that ISO-8859-1 has no bytes for.
        QCOMPARE(w_.Find<QLineEdit>("EdtSearchString")->text(), QString::fromUtf8("мир"));
        tabs->setCurrentIndex(0);
        QCOMPARE(w_.Find<QLineEdit>("EdtSearchString")->text(), QString::fromUtf8("Приветx"));
    }

    // "stored" is the name in the bytes of the code page, "shown" the text on the preset's button.
    void presetNames_data() {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        // Names are cut to four characters, and Latin letters become capitals.
        QTest::newRow("eight Latin letters") << "Windows-1251"
                                             << "abcdefgh" << QByteArray("ABCD") << "ABCD";
        QTest::newRow("shorter than four") << "Windows-1251"
                                           << "ip" << QByteArray("IP") << "IP";
        QTest::newRow("mixed") << "Windows-1251"
                               << "a1-Bz" << QByteArray("A1-B") << "A1-B";
        // Cut to four like the others, but Cyrillic letters keep their case.
        QTest::newRow("Cyrillic kept as it is")
            << "Windows-1251" << QString::fromUtf8("приветa") << QByteArray("\xEF\xF0\xE8\xE2")
            << QString::fromUtf8("прив");
        // The Latin letters are raised and the Cyrillic one beside them is not. The literal is
        // split because "A" would be read as part of the hex escape.
        QTest::newRow("Cyrillic and Latin") << "KOI8-R" << QString::fromUtf8("чat")
                                            << QByteArray(
                                                   "\xDE"
                                                   "AT")
                                            << QString::fromUtf8("чAT");
        // The first two letters take two bytes each, so the four characters are stored as six
        // bytes. Cutting at four bytes would lose the "ZZ".
        QTest::newRow("UTF-8: four characters, not four bytes")
            << "UTF-8 only" << QString::fromUtf8("ёжzzz") << QByteArray("\xD1\x91\xD0\xB6ZZ")
            << QString::fromUtf8("ёжZZ");
        // An empty edit leaves the name as it was, here "2", the name the third preset starts
        // with.
        QTest::newRow("empty keeps the name") << "Windows-1251"
                                              << "" << QByteArray("2") << "2";
    }
    void presetNames() {
        QFETCH(QString, codePage);
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        // The code page has to be confirmed before the names are, because it decides the bytes
        // they are stored as.
        Confirm("\t", true, codePage);
        TFmSetNames* names = w_.window->FmSetNames();
        w_.window->ChangesetNames1Click();
        QVERIFY(names->isVisible());
        QCOMPARE(names->windowTitle(), QString("Preset Names"));
        names->findChild<QLineEdit*>("EdtSet3Name")->setText(typed);
        names->findChild<QPushButton*>("BtnOK")->click();
        QVERIFY(!names->isVisible());
        // The widgets count from 1 and the array from 0, so EdtSet3Name fills entry 2.
        QCOMPARE(QByteArray::fromStdString(w_.window->State().PresetNames[2]), stored);
        QCOMPARE(w_.Find<QPushButton>("BtnSet3")->text(), shown);
    }

    // The edits are filled afresh at each showing; OK stores all eight, so
    // long names from a file are cut then, also those not touched.
    void presetNamesCancelAndOK() {
        // Two names are given; the other six come out empty rather than with the names of a fresh
        // start.
        WriteBytes(w_.Path("Settings.cfg"), "Name0=Chat log\r\nName1=ip\r\n");
        w_.Start();
        TFmSetNames* names = w_.window->FmSetNames();
        // The same edit is used for all the showings below, as the dialog is hidden and shown
        // again, not rebuilt.
        auto* edit2 = names->findChild<QLineEdit*>("EdtSet2Name");
        w_.window->ChangesetNames1Click();
        // A long name from the file is shown whole; nothing is cut until OK.
        QCOMPARE(names->findChild<QLineEdit*>("EdtSet1Name")->text(), QString("Chat log"));
        edit2->setText("coin");
        names->findChild<QPushButton*>("BtnCancel")->click();
        QCOMPARE(w_.window->State().PresetNames[1], std::string("ip"));
        w_.window->ChangesetNames1Click();
        // The "coin" typed before Cancel is gone, as the edit is filled from the stored name
        // again.
        QCOMPARE(edit2->text(), QString("ip"));
        names->close();  // the close button: as Cancel
        QCOMPARE(w_.window->State().PresetNames[0], std::string("Chat log"));

        w_.window->ChangesetNames1Click();
        names->findChild<QPushButton*>("BtnOK")->click();
        // "Chat log" keeps its first four characters as capitals, though its edit was not touched.
        // The empty names stay empty, since an empty edit changes nothing.
        const std::array<std::string, 8> cut{"CHAT", "IP", "", "", "", "", "", ""};
        QCOMPARE(w_.window->State().PresetNames, cut);
    }

    // The lists give the order in which Tab reaches the widgets. It does not follow the names: in
    // the names dialog the eighth edit comes after the buttons.
    void tabOrder_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("advanced") << "TFmEnvirnoment"
                                  << QStringList{"CmBFontSize",  "ClBBackground",  "BtnOK",
                                                 "BtnCancel",    "BtnDefaults",    "EdtSeparator",
                                                 "RBSwapMemory", "RBSwapHD",       "CBCS",
                                                 "CmBCodePage",  "CBIndexWhenIdle"};
        QTest::newRow("preset names")
            << "TFmSetNames"
            << QStringList{"EdtSet1Name", "EdtSet2Name", "EdtSet3Name", "EdtSet4Name",
                           "EdtSet5Name", "EdtSet6Name", "EdtSet7Name", "BtnOK",
                           "BtnCancel",   "EdtSet8Name"};
    }
    void tabOrder() {
        QFETCH(QString, dialog);
        QFETCH(QStringList, order);
        auto* d = w_.window->findChild<QWidget*>(dialog);
        QVERIFY(d);
        // The focus chain is a ring without a beginning, so the walk starts at the first widget of
        // the expected order.
        QWidget* first = d->findChild<QWidget*>(order.first());
        QStringList chain;
        QWidget* next = first;
        // A do loop, because next equals first at the start and a plain while would end at once.
        // Widgets that are not in the list, such as labels, are passed over. The walk ends after a
        // full round or once enough names are found; a widget missing from the chain leaves the
        // list short, and the comparison fails instead of looping for ever.
        do {
            if (order.contains(next->objectName())) chain << next->objectName();
            next = next->nextInFocusChain();
        } while (next != first && chain.size() < order.size());
        QCOMPARE(chain, order);
    }
};

QTEST_MAIN(SettingsDialogsTest)
#include "tst_settingsdialogs.moc"
