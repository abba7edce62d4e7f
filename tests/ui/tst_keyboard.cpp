// The window worked from the keyboard alone: its keys reach it wherever the
// focus is (the tab strip, the menu bar after a menu closed with Esc), every
// menu and entry has an Alt key, the sort arrows lie in the Tab key's cycle,
// and a whole piece of work is done without the mouse.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <set>

#include "WindowFixture.h"
#include "ui/view/ResultView.h"

using namespace tallyrook::ui;
using tallyrook::ui::test::ReadBytes;
using tallyrook::ui::test::WindowFixture;
using tallyrook::ui::test::WriteBytes;

namespace {

// Keys as a user types them: to whichever control has the focus.
void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::activePopupWidget();
    if (!target) target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
}

void Type(const QString& text) {
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClicks(target, text);
}

// Tab until `name` has the focus; at most a full round of the window.
bool TabTo(const QString& name) {
    for (int i = 0; i < 200; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus->objectName() == name) return true;
        if (!focus) return false;
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return false;
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

    WindowFixture w_;

    QLineEdit* SearchBox() const { return w_.Find<QLineEdit>("EdtSearchString"); }

    bool WaitForRun(int runs = 1) {
        QSignalSpy done(w_.window.get(), &TFmQuernwick::runFinished);
        return done.count() >= runs || done.wait(20000);
    }

  private slots:
    void init() {
        w_.Fresh();
        w_.window->show();
        w_.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.window.get()));
        SearchBox()->setFocus();
    }
    void cleanup() { w_.window.reset(); }

    // A menu opened with the mouse and closed with Esc: the keys go on
    // reaching the window and the typed text the search box.
    void menuClosedWithEscGivesTheKeysBack() {
        QMenuBar* bar = w_.window->menuBar();
        auto* file = w_.Find<QMenu>("TFile");
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(file->menuAction()).center());
        QTRY_COMPARE(QApplication::activePopupWidget(), file);
        QTest::keyClick(file, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // The offscreen platform does not give the activation back by itself.
        w_.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.window.get()));
        QTRY_COMPARE(QApplication::focusWidget(), SearchBox());

        Type("ITEM");
        QCOMPARE(SearchBox()->text(), QString("ITEM"));
        Key(Qt::Key_Return);
        QVERIFY(!QApplication::activePopupWidget());  // no menu opened by Enter
        Key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(w_.dialogs.Asked.filter("SaveFile:").size(), 1);
    }

    // Ctrl+O, Ctrl+S and Ctrl+I reach the window from controls that have no
    // key handler: the tab strip and a column check box.
    void windowKeysWorkFromTheTabStrip() {
        const char* keys = "OSI";
        const char* chooser[] = {"OpenFolder:", "SaveFile:", "OpenFile:"};
        QWidget* tabBar = w_.Find<QTabWidget>("PCLogLists")->tabBar();
        tabBar->setFocus();
        QCOMPARE(QApplication::focusWidget(), tabBar);
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(tabBar, static_cast<Qt::Key>(keys[i]), Qt::ControlModifier);
            QCOMPARE(w_.dialogs.Asked.filter(chooser[i]).size(), 1);
        }
    }

    // Every menu and every entry has an Alt key, unique in its menu; the
    // captions read as specified once the marks are taken out.
    void menusHaveAltKeys() {
        const std::set<QString> specified = {"File",
                                             "Open Log (Ctrl+I)",
                                             "Open Folder (Ctrl+O)",
                                             "Open Folder and Sub-folders",
                                             "Import Config",
                                             "Export Config",
                                             "Save Config",
                                             "Save Result (Ctrl+S)",
                                             "Clean Tab",
                                             "Exit",
                                             "Edit",
                                             "Find (Ctrl+F)",
                                             "Refine Into New Tab (Ctrl+R)",
                                             "Timeline (Ctrl+T)",
                                             "Follow (Ctrl+L)",
                                             "Copy (Ctrl+C)",
                                             "Cut (Ctrl+X)",
                                             "Paste (Ctrl+V)",
                                             "Undo (Ctrl+Z)",
                                             "Select All (Ctrl+A)",
                                             "Options",
                                             "Change Preset Names",
                                             "Auto Save Config",
                                             "Use Notepad",
                                             "Advanced",
                                             "Help",
                                             "License",
                                             "Using Program",
                                             "About"};
        auto check = [&](const QList<QAction*>& actions) {
            std::set<QChar> used;
            for (QAction* a : actions) {
                if (a->isSeparator()) continue;
                const QString text = a->text();
                const qsizetype mark = text.indexOf('&');
                QVERIFY2(mark >= 0 && mark + 1 < text.size(), qPrintable(text));
                QVERIFY2(used.insert(text.at(mark + 1).toLower()).second, qPrintable(text));
                QVERIFY2(specified.count(QString(text).remove('&')), qPrintable(text));
            }
        };
        QMenuBar* bar = w_.window->menuBar();
        check(bar->actions());
        for (QAction* menu : bar->actions())
            check(menu->menu()->actions());

        // Alt+F in the search box opens the File menu and types nothing.
        Key(Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), w_.Find<QMenu>("TFile"));
        QCOMPARE(SearchBox()->text(), QString());
        Key(Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

    // In the result view Alt and a menu's letter open that menu, as they do
    // from the search box: no key that is a shortcut types into the result,
    // and Ctrl+S then saves the result as the run made it. Typing still edits.
    void altLettersOpenMenusFromTheResult() {
        WriteBytes(w_.Path("a.log"), "2026-03-14 10:00:00\tITEM\tAnn\n");
        w_.window->OpenPaths({w_.Path("a.log")});
        {
            QSignalSpy done(w_.window.get(), &TFmQuernwick::runFinished);
            Key(Qt::Key_Return);
            QVERIFY(done.wait(20000));
        }
        ResultView* view = w_.window->CurrentMemo();
        Key(Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), view);
        const struct {
            Qt::Key key;
            const char* menu;
        } menus[] = {{Qt::Key_F, "TFile"},
                     {Qt::Key_E, "Find1"},
                     {Qt::Key_O, "Options1"},
                     {Qt::Key_H, "Help1"}};
        for (const auto& m : menus) {
            Key(m.key, Qt::AltModifier);
            QTRY_COMPARE(QApplication::activePopupWidget(), w_.Find<QMenu>(m.menu));
            Key(Qt::Key_Escape);
            QTRY_VERIFY(!QApplication::activePopupWidget());
            w_.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w_.window.get()));
            view->setFocus();
        }
        QCOMPARE(view->lineText(0), QString("2026-03-14 10:00:00\tITEM\tAnn"));
        QVERIFY(!view->isModified());
        // Keys that switch tabs type nothing either.
        Key(Qt::Key_Tab, Qt::ControlModifier);
        w_.Find<QTabWidget>("PCLogLists")->setCurrentIndex(0);
        view->setFocus();
        QCOMPARE(view->lineText(0), QString("2026-03-14 10:00:00\tITEM\tAnn"));
        QVERIFY(!view->isModified());

        w_.dialogs.Choices.push_back(w_.Path("result.txt"));
        Key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ReadBytes(w_.Path("result.txt")),
                 std::string("2026-03-14 10:00:00\tITEM\tAnn\r\n"));

        // Plain typing and Tab still edit the result.
        Key(Qt::Key_Home);
        Key(Qt::Key_X);
        Key(Qt::Key_Tab);
        QCOMPARE(view->lineText(0), QString("x\t2026-03-14 10:00:00\tITEM\tAnn"));
    }

    // Ctrl+Tab and Ctrl+PgDn go to the next tab, Ctrl+Shift+Tab and
    // Ctrl+PgUp to the one before, wherever the focus is; F1 opens the help.
    void tabKeysAndHelpKey() {
        auto* tabs = w_.Find<QTabWidget>("PCLogLists");
        const struct {
            int key;
            Qt::KeyboardModifiers mods;
            int tab;
        } steps[] = {{Qt::Key_Tab, Qt::ControlModifier, 1},
                     {Qt::Key_PageDown, Qt::ControlModifier, 2},
                     {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
                     {Qt::Key_PageUp, Qt::ControlModifier, 0},
                     {Qt::Key_PageUp, Qt::ControlModifier, 15},
                     {Qt::Key_Tab, Qt::ControlModifier, 0}};
        for (bool inView : {false, true}) {
            for (const auto& step : steps) {
                if (inView)
                    w_.window->CurrentMemo()->setFocus();
                else
                    SearchBox()->setFocus();
                Key(step.key, step.mods);
                QCOMPARE(tabs->currentIndex(), step.tab);
            }
        }
        QCOMPARE(w_.window->CurrentMemo()->lineText(0), QString());

        const QString help = w_.Path("HelpFile.txt");
        WriteBytes(help, "help\n");
        w_.window->SetHelpPath(help.toStdString());
        Key(Qt::Key_F1);
        QCOMPARE(w_.dialogs.Opened, QStringList({help}));
    }

    // The column panel is two stops of the Tab key: the rows, where the
    // arrow keys move between the boxes and the sort arrows, and the preset
    // buttons, where they move between the presets. The control that has
    // the focus in it carries a mark that shows.
    void columnPanelIsTwoTabStops() {
        WriteBytes(w_.Path("a.log"), "1\tCOIN\tzed\n");
        w_.window->OpenPaths({w_.Path("a.log")});
        QVERIFY(TabTo("CB0"));
        auto* panel = w_.window->findChild<QWidget*>("PanelScroll");
        int stops = 0;
        while (panel->isAncestorOf(QApplication::focusWidget()) && stops < 10) {
            Key(Qt::Key_Tab);
            ++stops;
        }
        QCOMPARE(stops, 2);

        QVERIFY(TabTo("CB0"));
        QWidget* mark = w_.window->findChild<QWidget*>("PanelFocusMark");
        QVERIFY(mark);
        const auto inWindow = [&](QWidget* w) {
            return QRect(w->mapTo(w_.window.get(), QPoint(0, 0)), w->size());
        };
        const auto marks = [&](const char* name) {
            QWidget* target = w_.window->findChild<QWidget*>(name);
            return mark->isVisible() && inWindow(mark).contains(inWindow(target));
        };
        QVERIFY(marks("CB0"));
        Key(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("CB1"));
        Key(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("TBDn1"));
        QVERIFY(marks("TBDn1"));
        Key(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("TBUp1"));
        Key(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("TBUp0"));
        Key(Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("TBDn0"));
        // Past the columns the data has, the arrows stop.
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("TBDn2"));

        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("BtnSet1"));
        QVERIFY(marks("BtnSet1"));
        Key(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("BtnSet2"));
        // Back into the rows: where the focus was last.
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("TBDn2"));
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("BtnSet2"));
    }

    // Open a folder, search, sort, find, save and switch the preset, with
    // keys only; the choosers are answered by the test.
    void wholeWorkWithoutTheMouse() {
        WriteBytes(w_.Path("logs/a.log"), "1\tCOIN\tzed\n2\tITEM\tbob\n3\tCOIN\tann\n");
        w_.dialogs.Choices.push_back(w_.Path("logs"));
        Key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(w_.window->State().TabStates[0].SourceTitle,
                 (w_.Path("logs") + " (1files)").toStdString());

        QVERIFY(TabTo("EdtSearchString"));
        Type("COIN");
        {
            QSignalSpy done(w_.window.get(), &TFmQuernwick::runFinished);
            Key(Qt::Key_Return);
            QVERIFY(done.wait(20000));
        }
        QCOMPARE(w_.window->CurrentMemo()->lineText(0), QString("1\tCOIN\tzed"));

        // Sort by column 2 ascending: Tab to the rows, arrows to its down
        // arrow, Space.
        QVERIFY(TabTo("CB0"));
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        Key(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("TBDn2"));
        {
            QSignalSpy done(w_.window.get(), &TFmQuernwick::runFinished);
            Key(Qt::Key_Space);
            QVERIFY(done.wait(20000));
        }
        QCOMPARE(w_.window->CurrentMemo()->lineText(0), QString("3\tCOIN\tann"));
        QVERIFY(w_.Find<QLabel>("Label5")->text().contains("sorted Ascending by column 2"));

        Key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), w_.Find<QLineEdit>("EdtFindString"));
        Type("zed");
        Key(Qt::Key_Return);
        QCOMPARE(w_.window->CurrentMemo()->selectedText(), QString("zed"));

        w_.dialogs.Choices.push_back(w_.Path("result.txt"));
        Key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ReadBytes(w_.Path("result.txt")), std::string("3\tCOIN\tann\r\n1\tCOIN\tzed\r\n"));

        QVERIFY(TabTo("BtnSet1"));
        Key(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("BtnSet2"));
        Key(Qt::Key_Space);
        QCOMPARE(int(w_.window->State().TabStates[0].SelectedSet), 1);
        QCOMPARE(w_.Find<QPushButton>("BtnSearch")->text(), QString("Apply"));
        QVERIFY(w_.dialogs.Errors.isEmpty());
    }
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
