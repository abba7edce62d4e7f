// The column panel: its controls, the refresh from the view state, and the
// three commands its buttons drive.

#include <QtTest>

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <cstring>
#include <memory>

#include "state/PresetCommands.h"
#include "state/ViewState.h"
#include "ui/ColumnPanel.h"

using namespace tallyrook;
using namespace tallyrook::ui;

namespace {

using PresetTable = std::array<PresetRow, kPresetCount>;

// A different pattern of shown columns per preset, so that a flag written
// into the wrong preset or the wrong column shows.
PresetTable DistinctPresets() {
    PresetTable table{};
    for (int p = 0; p < kPresetCount; ++p)
        for (int c = 0; c < kColumnCount; ++c)
            table[p][c] = (c * 7 + p * 3) % 5 < 3 ? 1 : 0;
    return table;
}

void SetName(TProgramSettings& tab, int column, const char* bytes) {
    tab.ColumnNames[column].fill(0);
    std::memcpy(tab.ColumnNames[column].data(), bytes, std::strlen(bytes));
}

// The view state, the Show button and the panel over them, with the panel's
// presetChosen wired as the main window wires it: its refresh ends with the
// panel's Refresh.
struct Bench {
    ViewState state;
    ShowButtonState showButton;
    std::unique_ptr<ColumnPanel> panel;

    Bench() {
        ResetPresets(state);
        panel = std::make_unique<ColumnPanel>(state, showButton);
        QObject::connect(panel.get(), &ColumnPanel::presetChosen, panel.get(),
                         &ColumnPanel::Refresh);
        panel->show();
    }

    template <class T>
    T* Child(const QString& name) const {
        return panel->findChild<T*>(name);
    }
    QCheckBox* Box(int column) const {
        return Child<QCheckBox>(QStringLiteral("CB%1").arg(column));
    }
    QPushButton* PresetButton(int preset) const {
        return Child<QPushButton>(QStringLiteral("BtnSet%1").arg(preset + 1));
    }
    QImage Marker() const { return Child<QLabel>(QStringLiteral("ImSet"))->pixmap().toImage(); }
};

void ClickBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// The boxes show the given preset's flags.
void CheckBoxesShow(const Bench& bench, int preset) {
    for (int c = 0; c < kColumnCount; ++c)
        QVERIFY2(bench.Box(c)->isChecked() == (bench.state.PresetColumns[preset][c] != 0),
                 qPrintable(QStringLiteral("column %1").arg(c)));
}

// The marker's shadow band lies behind the selected preset's button and shows
// as a frame two pixels wide above, below, left and right of it; the one-pixel
// gap left between the frame and a neighbouring button, and every other
// button's surroundings, are the face colour.
void CheckMarkerAt(const Bench& bench, int selected) {
    const QImage image = bench.Marker();
    const QRgb face = bench.panel->palette().color(QPalette::Button).rgb();
    const QRgb shadow = bench.panel->palette().color(QPalette::Dark).rgb();
    const QPoint origin = bench.Child<QLabel>(QStringLiteral("ImSet"))->pos();
    const auto at = [&image](int x, int y) { return image.pixel(x, y); };
    for (int k = 0; k < kPresetCount; ++k) {
        const QRect r = bench.PresetButton(k)->geometry().translated(-origin);
        const int x = r.center().x();
        const int y = r.center().y();
        if (k == selected) {
            for (int d = 1; d <= 2; ++d) {
                QCOMPARE(at(x, r.top() - d), shadow);
                QCOMPARE(at(x, r.bottom() + d), shadow);
                QCOMPARE(at(r.left() - d, y), shadow);
                QCOMPARE(at(r.right() + d, y), shadow);
            }
            QCOMPARE(at(x, r.top() - 3), face);
            QCOMPARE(at(x, r.bottom() + 3), face);
        } else {
            QCOMPARE(at(x, r.top() - 1), face);
            QCOMPARE(at(x, r.bottom() + 1), face);
            QCOMPARE(at(r.left() - 1, y), face);
            QCOMPARE(at(r.right() + 1, y), face);
        }
    }
}

}  // namespace

class ColumnPanelTest : public QObject {
    Q_OBJECT

  private slots:
    void controlsCarryTheirNamesAndDesignedState() {
        Bench bench;
        const char* captions[] = {"ITEM", "IP", "COIN", "AT", "QST", "CHAT", "CON", "?"};
        auto* strip = bench.Child<QWidget>(QStringLiteral("Panel1"));
        QVERIFY(strip);
        QVERIFY(bench.Child<QLabel>(QStringLiteral("ImSet")));
        QCOMPARE(bench.Child<QLabel>(QStringLiteral("ImSet"))->parentWidget(), strip);
        for (int k = 0; k < kPresetCount; ++k) {
            QPushButton* button = bench.PresetButton(k);
            QVERIFY(button);
            QCOMPARE(button->parentWidget(), strip);
            QCOMPARE(button->text(), QString::fromLatin1(captions[k]));
        }
        const char* headings[][2] = {{"Label2", "Column"}, {"Label3", "Sort"}, {"Label4", "Set"}};
        for (const auto& heading : headings) {
            auto* label = bench.Child<QLabel>(QString::fromLatin1(heading[0]));
            QVERIFY2(label, heading[0]);
            QCOMPARE(label->text(), QString::fromLatin1(heading[1]));
        }
        for (int i = 0; i < kColumnCount; ++i) {
            QCheckBox* box = bench.Box(i);
            QVERIFY(box);
            QVERIFY(box->isChecked());
            QVERIFY(!box->isEnabled());
            QCOMPARE(box->text(), QString());
            for (const char* prefix : {"TBDn", "TBUp"}) {
                auto* sort = bench.Child<QToolButton>(
                    QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i));
                QVERIFY2(sort, prefix);
                QVERIFY(sort->isEnabled());
            }
        }
        // Building the panel wrote nothing into the presets.
        QVERIFY(!bench.showButton.Apply);
    }

    // Rows 0 to MaxColumn are enabled and the rest disabled, after a full
    // refresh and after AdjustCB alone (the end of a search run); all rows
    // stay visible and the preset buttons stay enabled.
    void rowsFollowMaxColumn_data() {
        QTest::addColumn<int>("maxColumn");
        QTest::addColumn<int>("enabledRows");
        QTest::newRow("no data yet") << -1 << 0;
        QTest::newRow("one column") << 0 << 1;
        QTest::newRow("three columns") << 2 << 3;
        QTest::newRow("thirty columns") << 29 << 30;
        QTest::newRow("all 32") << 31 << 32;
        QTest::newRow("more than 32") << 39 << 32;
    }
    void rowsFollowMaxColumn() {
        QFETCH(int, maxColumn);
        QFETCH(int, enabledRows);
        Bench bench;
        TProgramSettings& tab = bench.state.ActiveState();
        for (bool fullRefresh : {false, true}) {
            tab.MaxColumn = 31;
            bench.panel->Refresh();
            tab.MaxColumn = maxColumn;
            if (fullRefresh)
                bench.panel->Refresh();
            else
                bench.panel->AdjustCB();
            for (int i = 0; i < kColumnCount; ++i) {
                const bool enabled = i < enabledRows;
                const QString row = QStringLiteral("row %1").arg(i);
                QVERIFY2(bench.Box(i)->isEnabled() == enabled, qPrintable(row));
                QVERIFY2(bench.Box(i)->isVisible(), qPrintable(row));
                for (const char* prefix : {"TBDn", "TBUp"}) {
                    auto* sort = bench.Child<QToolButton>(
                        QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i));
                    QVERIFY2(sort->isEnabled() == enabled, qPrintable(row + prefix));
                    QVERIFY2(sort->isVisible(), qPrintable(row + prefix));
                }
            }
            for (int k = 0; k < kPresetCount; ++k)
                QVERIFY(bench.PresetButton(k)->isEnabled());
        }
    }

    // Captions: a column's name when it has one, else its two-digit number;
    // preset buttons carry the preset names. Names are bytes, decoded through
    // the code pages the window sets.
    void captionsFollowNames() {
        Bench bench;
        TProgramSettings& tab = bench.state.ActiveState();
        const struct {
            int column;
            const char* bytes;
            QString caption;
        } named[] = {
            {0, "2020-0", QStringLiteral("2020-0")},    {1, "name", QStringLiteral("name")},
            {3, "ab\t", QStringLiteral("ab\t")},  // a short field keeps its separator
            {5, "\xC8\xE3\xF0", QStringLiteral("Игр")}, {30, "last", QStringLiteral("last")},
        };
        for (const auto& n : named)
            SetName(tab, n.column, n.bytes);
        const char* presetNames[] = {"KILL", "IP", "", "\xC6", "QST", "A", "CON", "?"};
        for (int k = 0; k < kPresetCount; ++k)
            bench.state.PresetNames[k] = presetNames[k];
        bench.panel->setPresetCodePage(CodePage(CodePage::Kind::Windows1251));
        bench.panel->setColumnCodePage(CodePage(CodePage::Kind::Windows1251));
        bench.panel->Refresh();

        for (int i = 0; i < kColumnCount; ++i) {
            QString expected = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            for (const auto& n : named)
                if (n.column == i) expected = n.caption;
            QCOMPARE(bench.Box(i)->text(), expected);
        }
        QCOMPARE(bench.Box(7)->text(), QStringLiteral("07"));
        QCOMPARE(bench.Box(31)->text(), QStringLiteral("31"));
        for (int k = 0; k < kPresetCount; ++k)
            QCOMPARE(bench.PresetButton(k)->text(),
                     CodePage(CodePage::Kind::Windows1251).decode(presetNames[k]));
        QCOMPARE(bench.PresetButton(3)->text(), QStringLiteral("Ж"));

        // A UTF-8 source's names decode as UTF-8.
        SetName(tab, 5, "\xD0\x98\xD0\xB3");
        bench.panel->setColumnCodePage(CodePage(CodePage::Kind::Utf8));
        bench.panel->Refresh();
        QCOMPARE(bench.Box(5)->text(), QStringLiteral("Иг"));

        // Names cleared (another source, or a tab cleaned): numbers again.
        tab.ColumnNames = {};
        bench.panel->Refresh();
        for (int i = 0; i < kColumnCount; ++i)
            QCOMPARE(bench.Box(i)->text(), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    }

    // A preset button switches the tab's preset: the boxes show the new
    // preset, the frame moves, "Apply" is marked, and no flag of either preset
    // changes. The button of the selected preset does nothing at all.
    void presetButtonSwitchesPreset_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("Set1 to Set6") << 0 << 5;
        QTest::newRow("Set6 to Set1") << 5 << 0;
        QTest::newRow("Set3 to Set4") << 2 << 3;
        QTest::newRow("Set8 to Set1") << 7 << 0;
        QTest::newRow("Set8 again") << 7 << 7;
        QTest::newRow("Set1 again") << 0 << 0;
    }
    void presetButtonSwitchesPreset() {
        QFETCH(int, from);
        QFETCH(int, to);
        Bench bench;
        bench.state.PresetColumns = DistinctPresets();
        TProgramSettings& tab = bench.state.ActiveState();
        tab.MaxColumn = 31;
        tab.SelectedSet = static_cast<uint8_t>(from);
        bench.panel->Refresh();
        bench.showButton.Apply = false;  // the result was printed with this view
        const PresetTable before = bench.state.PresetColumns;
        QSignalSpy chosen(bench.panel.get(), &ColumnPanel::presetChosen);

        QTest::mouseClick(bench.PresetButton(to), Qt::LeftButton);

        const bool switched = from != to;
        QCOMPARE(int(tab.SelectedSet), to);
        QCOMPARE(bench.state.ShownPreset, to);
        QCOMPARE(chosen.count(), qsizetype(switched ? 1 : 0));
        if (switched) QCOMPARE(chosen.at(0).at(0).toInt(), to);
        QCOMPARE(bench.showButton.Apply, switched);
        QVERIFY(bench.state.PresetColumns == before);
        CheckBoxesShow(bench, to);
        CheckMarkerAt(bench, to);
    }

    // Every preset's frame surrounds its own button, whichever way the panel
    // is redrawn.
    void markerFramesSelectedButton_data() {
        QTest::addColumn<int>("selected");
        for (int s = 0; s < kPresetCount; ++s)
            QTest::addRow("Set%d", s + 1) << s;
    }
    void markerFramesSelectedButton() {
        QFETCH(int, selected);
        Bench bench;
        QVERIFY(bench.panel->palette().color(QPalette::Button) !=
                bench.panel->palette().color(QPalette::Dark));
        CheckMarkerAt(bench, 0);  // before the first refresh
        bench.state.ActiveState().SelectedSet = static_cast<uint8_t>(selected);
        bench.panel->AdjustCB();
        CheckMarkerAt(bench, selected);
    }

    // After a switch to another preset, a click on a column writes that
    // column's flag of the preset now shown, and nothing else.
    void columnClickWritesCurrentPresetOnly_data() {
        QTest::addColumn<int>("preset");
        QTest::addColumn<int>("column");
        QTest::newRow("Set3 column 3") << 2 << 3;
        QTest::newRow("Set1 column 0") << 0 << 0;
        QTest::newRow("Set8 column 31") << 7 << 31;
        QTest::newRow("Set6 column 16") << 5 << 16;
    }
    void columnClickWritesCurrentPresetOnly() {
        QFETCH(int, preset);
        QFETCH(int, column);
        Bench bench;
        bench.state.PresetColumns = DistinctPresets();
        TProgramSettings& tab = bench.state.ActiveState();
        tab.MaxColumn = 31;
        tab.SelectedSet = static_cast<uint8_t>((preset + 1) % kPresetCount);
        bench.state.ShownPreset = tab.SelectedSet;
        bench.panel->Refresh();
        QTest::mouseClick(bench.PresetButton(preset), Qt::LeftButton);
        QCOMPARE(int(tab.SelectedSet), preset);
        QVERIFY(PressShowButton(bench.showButton));  // "Apply" pressed: the view is printed

        PresetTable expected = bench.state.PresetColumns;
        QSignalSpy changed(bench.panel.get(), &ColumnPanel::viewChanged);
        for (int click = 1; click <= 2; ++click) {
            ClickBox(bench.Box(column));
            expected[preset][column] ^= 1;
            QVERIFY2(bench.state.PresetColumns == expected, qPrintable(QString::number(click)));
            QCOMPARE(bench.Box(column)->isChecked(), expected[preset][column] != 0);
            QCOMPARE(changed.count(), qsizetype(click));
            QVERIFY(bench.showButton.Apply);
        }
    }

    // A refresh turns the boxes one by one. Whether those changes reach the
    // preset, and mark "Apply", depends on which preset the boxes showed
    // before: a tab switch to another preset writes nothing and leaves the
    // Show button alone; the first refresh after loading the settings (boxes
    // checked as designed, ShownPreset already the loaded preset) rewrites
    // the flags the preset already has and marks "Apply".
    void refreshPassesBoxChangesByShownPreset_data() {
        QTest::addColumn<bool>("startUp");
        QTest::addColumn<int>("preset");
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<bool>("apply");
        QTest::newRow("settings loaded, preset hides two columns")
            << true << 4 << QList<int>{1, 30} << true;
        QTest::newRow("settings loaded, preset shows every column")
            << true << 4 << QList<int>{} << false;
        QTest::newRow("tab switch to another preset")
            << false << 3 << QList<int>{0, 5, 31} << false;
    }
    void refreshPassesBoxChangesByShownPreset() {
        QFETCH(bool, startUp);
        QFETCH(int, preset);
        QFETCH(QList<int>, hidden);
        QFETCH(bool, apply);
        Bench bench;
        for (int c : hidden)
            bench.state.PresetColumns[preset][c] = 0;
        const PresetTable before = bench.state.PresetColumns;

        if (startUp) {
            // Loading the settings sets the tab's preset and ShownPreset alike.
            bench.state.ActiveState().SelectedSet = static_cast<uint8_t>(preset);
            bench.state.ShownPreset = preset;
        } else {
            // Tab 0 on preset 0 (every column shown) is on screen; tab 1 uses
            // the other preset.
            bench.panel->Refresh();
            bench.showButton.Apply = false;
            bench.state.TabStates[1].SelectedSet = static_cast<uint8_t>(preset);
            bench.state.CurrentTab = 1;
        }
        QSignalSpy changed(bench.panel.get(), &ColumnPanel::viewChanged);
        bench.panel->Refresh();

        QCOMPARE(changed.count(), hidden.size());
        QCOMPARE(bench.showButton.Apply, apply);
        QVERIFY(bench.state.PresetColumns == before);
        QCOMPARE(bench.state.ShownPreset, preset);
        CheckBoxesShow(bench, preset);
        CheckMarkerAt(bench, preset);
    }

    // The down arrow sorts ascending, the up arrow descending; with Shift the
    // values sort as numbers. With a source the window is asked to run now;
    // without one the request only waits in the tab. The Show button is left
    // alone either way.
    void sortButtonsRequestSort_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("hasSource");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("shift");
        QTest::newRow("TBDn0") << "TBDn0" << true << 0 << 0 << false;
        QTest::newRow("TBUp0") << "TBUp0" << true << 0 << 1 << false;
        QTest::newRow("TBUp4") << "TBUp4" << true << 4 << 1 << false;
        QTest::newRow("TBDn17") << "TBDn17" << true << 17 << 0 << false;
        QTest::newRow("TBUp31") << "TBUp31" << true << 31 << 1 << false;
        QTest::newRow("TBDn31") << "TBDn31" << true << 31 << 0 << false;
        QTest::newRow("TBUp4 without a source") << "TBUp4" << false << 4 << 1 << false;
        QTest::newRow("TBDn9 without a source") << "TBDn9" << false << 9 << 0 << false;
        QTest::newRow("Shift TBDn2") << "TBDn2" << true << 2 << 0 << true;
        QTest::newRow("Shift TBUp30") << "TBUp30" << true << 30 << 1 << true;
        QTest::newRow("Shift TBUp5 without a source") << "TBUp5" << false << 5 << 1 << true;
    }
    void sortButtonsRequestSort() {
        QFETCH(QString, button);
        QFETCH(bool, hasSource);
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(bool, shift);
        Bench bench;
        TProgramSettings& tab = bench.state.ActiveState();
        tab.MaxColumn = 31;
        if (hasSource) tab.SourceTitle = "/logs (3 files)";
        tab.SortNumeric = !shift;  // a request made before must not linger
        bench.panel->Refresh();
        bench.showButton.Apply = false;
        QSignalSpy requested(bench.panel.get(), &ColumnPanel::sortRequested);

        QTest::mouseClick(bench.Child<QToolButton>(button), Qt::LeftButton,
                          shift ? Qt::ShiftModifier : Qt::NoModifier);

        QCOMPARE(int(tab.SortColumn), column);
        QCOMPARE(int(tab.SortOrder), order);
        QCOMPARE(tab.SortNumeric, shift);
        QCOMPARE(requested.count(), qsizetype(hasSource ? 1 : 0));
        if (hasSource) {
            QCOMPARE(requested.at(0).at(0).toInt(), column);
            QCOMPARE(requested.at(0).at(1).toInt(), order);
        }
        QVERIFY(!bench.showButton.Apply);
    }

    // A row's context menu (on its check box or its arrows) offers the four
    // sorts and the counts of the column's values; it is offered only for the
    // columns the result has. Order -1: the counts, no sort.
    void rowMenuSortsAsNumbers_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("CB3 ascending as numbers") << "CB3"
                                                  << "ActSortUpNumbers" << 3 << 0 << true;
        QTest::newRow("TBUp1 descending as numbers") << "TBUp1"
                                                     << "ActSortDownNumbers" << 1 << 1 << true;
        QTest::newRow("TBDn0 descending") << "TBDn0"
                                          << "ActSortDown" << 0 << 1 << false;
        QTest::newRow("CB2 ascending") << "CB2"
                                       << "ActSortUp" << 2 << 0 << false;
        QTest::newRow("CB1 counts") << "CB1"
                                    << "ActCounts" << 1 << -1 << false;
        QTest::newRow("TBDn2 counts") << "TBDn2"
                                      << "ActCounts" << 2 << -1 << false;
    }
    void rowMenuSortsAsNumbers() {
        QFETCH(QString, widget);
        QFETCH(QString, action);
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(bool, numeric);
        Bench bench;
        TProgramSettings& tab = bench.state.ActiveState();
        tab.MaxColumn = 3;
        tab.SourceTitle = "/logs (3 files)";
        bench.panel->Refresh();
        QSignalSpy requested(bench.panel.get(), &ColumnPanel::sortRequested);
        QSignalSpy counts(bench.panel.get(), &ColumnPanel::countsRequested);

        QStringList offered;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions())
                offered << a->objectName();
            if (QAction* a = menu->findChild<QAction*>(action)) a->trigger();
            menu->close();
        });
        QWidget* target = bench.Child<QWidget>(widget);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(2, 2));
        QApplication::sendEvent(target, &event);

        QCOMPARE(offered, QStringList({"ActSortUp", "ActSortDown", "ActSortUpNumbers",
                                       "ActSortDownNumbers", "", "ActCounts"}));
        if (order < 0) {
            QCOMPARE(requested.count(), qsizetype(0));
            QCOMPARE(counts.count(), qsizetype(1));
            QCOMPARE(counts.at(0).at(0).toInt(), column);
            QCOMPARE(int(tab.SortColumn), int(kNoSort));
            return;
        }
        QCOMPARE(counts.count(), qsizetype(0));
        QCOMPARE(requested.count(), qsizetype(1));
        QCOMPARE(int(tab.SortColumn), column);
        QCOMPARE(int(tab.SortOrder), order);
        QCOMPARE(tab.SortNumeric, numeric);
    }

    // A row past the result's columns gets no menu.
    void rowMenuOnlyForTheResultsColumns() {
        Bench bench;
        bench.state.ActiveState().MaxColumn = 3;
        bench.state.ActiveState().SourceTitle = "/logs (3 files)";
        bench.panel->Refresh();
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                opened = true;
                popup->close();
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(2, 2));
        QApplication::sendEvent(bench.Child<QWidget>("CB4"), &event);
        QVERIFY(!opened);
        QCOMPARE(int(bench.state.ActiveState().SortColumn), int(kNoSort));
    }
};

QTEST_MAIN(ColumnPanelTest)
#include "tst_columnpanel.moc"
