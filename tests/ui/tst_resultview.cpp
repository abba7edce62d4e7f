// The result view as a widget: painting only what is on screen, typing in
// the code page, keys, mouse, clipboard, and what assistive tools see.

#include <QtTest>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "TestLines.h"
#include "ui/view/ResultView.h"

using namespace tallyrook::ui;
using Lines = std::vector<std::string>;

namespace {

// Sends one key press per UTF-16 unit straight to the widget, with key code 0 and no release, so
// the event's text alone says what was typed. That lets a test type "П" or "中" whatever the
// keyboard layout. sendEvent returns after the widget has handled the event, so results can be
// checked at once.
void Type(QWidget* widget, const QString& text) {
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
    }
}

// The view counts the empty line after the last break as a line, so test::Result({"ab", "cd"})
// comes back as {"ab", "cd", ""}.
Lines AllLines(const ResultView& view) {
    Lines out;
    for (size_t i = 0; i < view.lineCount(); ++i)
        out.push_back(view.lineBytes(i));
    return out;
}

// A shown and focused view that lives as long as the struct. The member is made before the
// constructor body runs, so the body can use it. The constructor does not wait for the window to
// be exposed; tests that depend on painting or geometry wait for that themselves. A null result is
// allowed, for a view that gets its lines later. The object name is what accessibleTextIsTheScreen
// expects as the accessible name.
struct Shown {
    std::unique_ptr<ResultView> view = std::make_unique<ResultView>();
    explicit Shown(std::shared_ptr<tallyrook::ResultLines> result, QSize size = {400, 300}) {
        view->setObjectName("ML0");
        view->resize(size);
        view->show();
        view->setResult(std::move(result));
        view->setFocus();
    }
};

}  // namespace

// QtTest runs each private slot as a test. A slot whose name ends in _data fills a table, and the
// slot of the same name without the ending runs once per row. Each test makes its own view; only
// the clipboard is shared, and tests that read or paste from it put their own text there first.
class ResultViewTest : public QObject {
    Q_OBJECT

  private slots:
    // The source notes which lines are read. Each step clears that list, acts, repaints, and then
    // compares the list with the lines that step could have shown.
    void paintsOnlyLinesOnScreen() {
        auto source = std::make_shared<test::CountingSource>(test::NumberedResult(100000, 30000));
        ResultView view;
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setSource(source);
        // Checked before the event loop runs again, so no paint has happened since setSource; a
        // read here could only come from loading.
        QVERIFY2(source->read().empty(), "loading read lines");
        // The scroll bar counts top lines. 100000 lines and the empty one after the last break
        // make 100001, and the last top line is the one that leaves a full page below it.
        QCOMPARE(view.verticalScrollBar()->maximum(),
                 static_cast<int>(100001 - view.visibleLineCount()));

        // Each action may read the lines on screen before and after it and the
        // caret's line, no others. (No action here changes the number of lines,
        // so source and view count lines alike.)
        auto check = [&](const char* what, auto&& action, bool newLinesShown = false) {
            // One row more than visibleLineCount(), to allow for a row cut off by the lower edge.
            // The top line and the caret are noted before the action, because the action may move
            // both.
            const size_t rows = view.visibleLineCount() + 1;
            const size_t before = view.firstVisibleLine();
            const size_t caretBefore = view.selection().caret.line;
            // Drops the reads of the step before, so that they are not charged to this one.
            source->forget();
            action();
            // repaint() paints before it returns, while update() would only queue a paint, whose
            // reads would then fall into a later step.
            view.viewport()->repaint();
            const size_t after = view.firstVisibleLine();
            // Without this, a step that read nothing would pass, as the loop below would have no
            // line to check.
            if (newLinesShown) QVERIFY2(!source->read().empty(), what);
            for (size_t line : source->read()) {
                const bool seen = (line >= before && line < before + rows) ||
                                  (line >= after && line < after + rows) || line == caretBefore;
                QVERIFY2(seen, qPrintable(QString("%1 read line %2").arg(what).arg(line)));
            }
        };
        // The action is empty: the repaint inside check does all the reading.
        check(
            "first paint", [] {}, true);
        check(
            "scroll bar", [&] { view.verticalScrollBar()->setValue(50000); }, true);
        check(
            "page down", [&] { QTest::keyClick(&view, Qt::Key_PageDown); }, true);
        // This step and the two after it need not bring new lines on screen, so reading nothing is
        // accepted.
        check("shift down", [&] { QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier); });
        check("down", [&] { QTest::keyClick(&view, Qt::Key_Down); });
        check("typing", [&] { Type(&view, "abc"); });
        check(
            "wheel",
            [&] {
                // Qt counts 120 units to one wheel notch, so -360 is three notches down. The event
                // goes to the viewport, the widget that lies under the mouse.
                QWheelEvent wheel(QPointF(5, 5), view.viewport()->mapToGlobal(QPointF(5, 5)),
                                  QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(view.viewport(), &wheel);
            },
            true);
        check(
            "ctrl end", [&] { QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier); }, true);
        // The selection covers the whole text, yet the lines off screen must not be read to make
        // it.
        check("select all", [&] { QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier); });
        QCOMPARE(view.selection().end().line, size_t{100000});
    }

    // The caret starts at the beginning of "ab", so each expected line is the encoded input
    // followed by "ab".
    void typingEncodesIntoCodePage_data() {
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("refused");
        // The literal is split before "ab" because a hex escape takes in every hex digit that
        // follows: "\xF2ab" would be read as one oversized character.
        QTest::newRow("legacy cyrillic") << false << QStringLiteral("Привет")
                                         << QByteArray(
                                                "\xCF\xF0\xE8\xE2\xE5\xF2"
                                                "ab")
                                         << false;
        QTest::newRow("utf8 cyrillic") << true << QStringLiteral("Ж")
                                       << QByteArray(
                                              "\xD0\x96"
                                              "ab")
                                       << false;
        // Windows-1251 has no byte for this character, so the line stays "ab" and the refusal is
        // signalled.
        QTest::newRow("legacy refuses CJK")
            << false << QStringLiteral("中") << QByteArray("ab") << true;
        // The characters arrive one by one, so "a" and "b" go in and the refusal between them
        // costs only itself: "ab" before the old "ab".
        QTest::newRow("legacy keeps what it can") << false << QStringLiteral("a中b")
                                                  << QByteArray(
                                                         "ab"
                                                         "ab")
                                                  << true;
    }
    void typingEncodesIntoCodePage() {
        QFETCH(bool, utf8);
        QFETCH(QString, typed);
        QFETCH(QByteArray, line);
        QFETCH(bool, refused);
        ResultView view;
        // Set before typing, because the code page in force decides which bytes a typed character
        // becomes.
        view.setCodePage(CodePage(utf8 ? CodePage::Kind::Utf8 : CodePage::Kind::Windows1251));
        view.setResult(test::Result({"ab"}));
        QSignalSpy refusals(&view, &ResultView::inputRefused);
        Type(&view, typed);
        QCOMPARE(view.lineBytes(0), line.toStdString());
        // Checks only whether a refusal was signalled, not how often.
        QCOMPARE(refusals.isEmpty(), !refused);
    }

    // Four edits, each a single undo step, are made, taken back to the original text, and the
    // first is then redone.
    void enterSplitsAndBackspaceDeleteJoin() {
        ResultView view;
        view.setResult(test::Result({"ab", "cd"}));
        QSignalSpy modified(&view, &ResultView::modificationChanged);
        // Nothing to remove at either end of the text.
        QTest::keyClick(&view, Qt::Key_Backspace);
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_Delete);
        QVERIFY(!view.isModified());
        view.setCaret({0, 1});
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(AllLines(view), (Lines{"a", "b", "cd", ""}));
        QCOMPARE(view.selection().caret, (TextPos{1, 0}));
        // At column 0 Backspace removes the break before the caret, so "a" and "b" become "ab"
        // again.
        QTest::keyClick(&view, Qt::Key_Backspace);
        QCOMPARE(AllLines(view), (Lines{"ab", "cd", ""}));
        // After the join the caret stands between "a" and "b". End moves it behind "b", where
        // Delete takes the line break and pulls "cd" up.
        QTest::keyClick(&view, Qt::Key_End);
        QTest::keyClick(&view, Qt::Key_Delete);
        QCOMPARE(AllLines(view), (Lines{"abcd", ""}));
        QTest::keyClick(&view, Qt::Key_Tab);
        QCOMPARE(AllLines(view), (Lines{"ab\tcd", ""}));
        // Undo goes back through Tab, Delete, Backspace and Return, in that order.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(AllLines(view), (Lines{"ab", "cd", ""}));
        QVERIFY(!view.isModified());
        // One signal when Return first changed the text and one when the last undo reached the
        // original state; the edits in between signal nothing.
        QCOMPARE(modified.size(), 2);
        // Redo repeats the oldest edit undone, the split by Return.
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(AllLines(view), (Lines{"a", "b", "cd", ""}));
    }

    void tabStaysInTheView() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // Gives Tab somewhere else to go; with the view alone in the window, keeping the focus
        // would prove nothing. The layout hands both widgets to the window, which deletes them.
        auto* edit = new QLineEdit;
        auto* view = new ResultView;
        layout->addWidget(edit);
        layout->addWidget(view);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->setResult(test::Result({"ab"}));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Tab);
        QVERIFY(view->hasFocus());
        QCOMPARE(view->lineBytes(0), std::string("\tab"));
        // Not a stop of the focus cycle: Tab in the edit does not land in the view.
        QVERIFY(!(view->focusPolicy() & Qt::TabFocus));
    }

    void selectionGoesToClipboardInUnicode() {
        ResultView view;
        // "Игрок\tубит" and "Воин 7" in Windows-1251
        view.setResult(
            test::Result({"\xC8\xE3\xF0\xEE\xEA\t\xF3\xE1\xE8\xF2", "\xC2\xEE\xE8\xED 7"}));
        view.setCaret({0, 2});
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("рок\tубит\nВои"));

        // Cutting across the break joins what is left of the two lines: "Иг" and "н 7".
        QTest::keyClick(&view, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(view.lineText(0), QStringLiteral("Игн 7"));
        // The way back: the Unicode text is encoded into the code page again and its "\n" splits
        // the line, so both lines end up with the bytes they started with.
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(view.lineBytes(0), std::string("\xC8\xE3\xF0\xEE\xEA\t\xF3\xE1\xE8\xF2"));
        QCOMPARE(view.lineBytes(1), std::string("\xC2\xEE\xE8\xED 7"));
    }

    void pasteTakesAnyLineBreaks() {
        ResultView view;
        view.setResult(test::Result({"<>"}));
        view.setCaret({0, 1});
        // CR LF counts as one break, LF and CR alone as one each: three breaks, four pieces. The
        // first piece joins the "<" before the caret, the last the ">" after it.
        QApplication::clipboard()->setText("x\r\ny\nz\rw");
        view.paste();
        QCOMPARE(AllLines(view), (Lines{"<x", "y", "z", "w>", ""}));
        QApplication::clipboard()->setText("中");
        // Made after the first paste, so it counts the second one alone. The view's default code
        // page has no "中".
        QSignalSpy refusals(&view, &ResultView::inputRefused);
        view.paste();
        QCOMPARE(refusals.size(), 1);
        QCOMPARE(view.lineBytes(3), std::string("w>"));
    }

    void doubleClickSelectsWord() {
        Shown shown(test::Result({"Hello world_1 end"}));
        ResultView& view = *shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QFontMetrics metrics(view.viewFont());
        const int x = metrics.horizontalAdvance("Hello wo") + 2;
        const QPoint at(x, metrics.height() / 2);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(view.selectedText(), QStringLiteral("world_1"));
        // Drops the word selection and sets the anchor at column 0, from which the Shift+click
        // then extends to the same point, giving "Hello wo".
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, at.y()));
        QCOMPARE(view.selection().caret, (TextPos{0, 0}));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
        QCOMPARE(view.selectedText(), QStringLiteral("Hello wo"));
    }

    void windowSeesKeysButNotTheViewsOwn() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* view = new ResultView;
        layout->addWidget(view);
        int copies = 0;
        int saves = 0;
        auto* copyAction = new QAction(&window);
        // The same shortcut as the view's own copy key. The window's action must not run while the
        // view has the focus, or Ctrl+C would never reach the selection in the view.
        copyAction->setShortcut(QKeySequence::Copy);
        connect(copyAction, &QAction::triggered, [&] { ++copies; });
        auto* saveAction = new QAction(&window);
        saveAction->setShortcut(Qt::CTRL | Qt::Key_S);
        connect(saveAction, &QAction::triggered, [&] { ++saves; });
        window.addAction(copyAction);
        window.addAction(saveAction);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->setResult(test::Result({"text"}));
        view->setFocus();
        // Takes in the break after "text" too, hence "text\n" on the clipboard below.
        view->selectAll();
        // QTest presses Ctrl as a key of its own first; the window sees that too.
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        connect(view, &ResultView::keyPressed, [&](int key, Qt::KeyboardModifiers mods) {
            if (key != Qt::Key_Control) keys.emplace_back(key, mods);
        });

        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(copies, 0);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("text\n"));
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        // The window hears of Ctrl+C through keyPressed although the view handled it, and of
        // Ctrl+F as well. The order counts in the comparison.
        const std::vector<std::pair<int, Qt::KeyboardModifiers>> expected = {
            {Qt::Key_C, Qt::ControlModifier}, {Qt::Key_F, Qt::ControlModifier}};
        QVERIFY(keys == expected);
        // Not a key the view keeps for itself, so the window's shortcut runs.
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saves, 1);
    }

    // A run's lines so far grow the view where the user is, refuse edits,
    // and give way to the whole result without moving the view.
    void runningLinesGrowInPlaceAndAreNotEdited() {
        // No result yet: the lines come in through appendRunningLines alone.
        Shown shown(nullptr);
        ResultView& view = *shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.appendRunningLines(*test::NumberedResult(200));
        QVERIFY(view.showsRunningLines());
        QCOMPARE(view.lineCount(), size_t{201});
        QTest::keyClick(&view, Qt::Key_PageDown);
        QTest::keyClick(&view, Qt::Key_PageDown);
        const size_t top = view.firstVisibleLine();
        QVERIFY(top > 0);
        view.appendRunningLines(*test::Result({"line 200", "line 201"}));
        QCOMPARE(view.lineCount(), size_t{203});
        QCOMPARE(view.lineBytes(201), std::string("line 201"));
        QCOMPARE(view.firstVisibleLine(), top);
        // Nothing typed, pasted or deleted lands while the run goes on.
        Type(&view, "x");
        QTest::keyClick(&view, Qt::Key_Backspace);
        QVERIFY(!view.insertText("y"));
        QVERIFY(!view.isModified());
        // The numbered lines spell out their own index, so the text the caret's line should have
        // can be worked out wherever the caret is.
        QCOMPARE(view.lineBytes(view.selection().caret.line),
                 "line " + std::to_string(view.selection().caret.line));

        // The whole result begins with the lines already shown and goes on to 5000, so the old top
        // line still names the same text.
        view.finishRunningLines(test::Source(test::NumberedResult(5000)));
        QVERIFY(!view.showsRunningLines());
        QCOMPARE(view.lineCount(), size_t{5001});
        QCOMPARE(view.firstVisibleLine(), top);
        Type(&view, "x");
        QVERIFY(view.isModified());
    }

    void navigationScrolls() {
        Shown shown(test::NumberedResult(10000));
        ResultView& view = *shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const size_t page = view.visibleLineCount();
        // Page Down moves the caret and the top by the same number of lines, so both go from 0 to
        // page.
        QTest::keyClick(&view, Qt::Key_PageDown);
        QCOMPARE(view.selection().caret.line, page);
        QCOMPARE(view.firstVisibleLine(), page);
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view.selection().caret, (TextPos{10000, 0}));
        // There are 10001 lines with the empty one, and the last page must be full: the top is
        // 10001 less a page.
        QCOMPARE(view.firstVisibleLine(), 10001 - page);
        QTest::keyClick(&view, Qt::Key_Up);
        QCOMPARE(view.selection().caret, (TextPos{9999, 0}));
        // Brings the top back to 0, so that the wheel step below can be read straight from
        // firstVisibleLine().
        QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(view.firstVisibleLine(), size_t{0});

        // A delta of -120 is one notch down, which scrolls by as many lines as the application's
        // wheel setting says.
        QWheelEvent wheel(QPointF(10, 10), view.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        QCOMPARE(view.firstVisibleLine(), size_t(QApplication::wheelScrollLines()));
    }

    void longLineScrollsSideways() {
        // 3003 characters cannot fit a view 400 pixels wide, so End has to scroll sideways to show
        // the caret.
        Shown shown(test::Result({std::string(3000, 'w') + "END", "short"}));
        ResultView& view = *shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::keyClick(&view, Qt::Key_End);
        QScrollBar* h = view.horizontalScrollBar();
        QVERIFY(h->value() > 0);
        QVERIFY(h->value() <= h->maximum());
        QTest::keyClick(&view, Qt::Key_Home);
        QCOMPARE(h->value(), 0);
    }

    void fontSizeSetsLineHeight() {
        Shown shown(test::NumberedResult(1000));
        ResultView& view = *shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFontSize(8);
        const size_t small = view.visibleLineCount();
        view.setFontSize(24);
        // Three times the point size should leave about a third of the rows. Asking for less than
        // half allows for rounding in the font's line height.
        QVERIFY(view.visibleLineCount() * 2 < small);
        QCOMPARE(view.verticalScrollBar()->maximum(),
                 static_cast<int>(1001 - view.visibleLineCount()));
    }

    void accessibleTextIsTheScreen() {
        Shown shown(test::NumberedResult(1000));
        ResultView& view = *shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.verticalScrollBar()->setValue(500);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("ML0"));
        QAccessibleTextInterface* text = iface->textInterface();
        QVERIFY(text);
        // Offsets in this interface count from the first character on screen, with one for each
        // line break, not from the start of the result.
        const QString screen = text->text(0, text->characterCount());
        QVERIFY(screen.startsWith("line 500\nline 501\n"));
        QVERIFY(!screen.contains("line 499"));
        // With 20 visible lines the screen holds 500 to 519 and perhaps part of 520; the line
        // looked for is 522, which is past the edge in any case.
        QVERIFY(!screen.contains(QString("line %1").arg(501 + view.visibleLineCount() + 1)));
        QCOMPARE(iface->text(QAccessible::Value), screen);

        view.setCaret({501, 2});
        QCOMPARE(text->cursorPosition(), 11);  // "line 500\n" is nine
        // Offsets 9 to 13, the end not included, are the first four characters of the second line
        // on screen.
        text->setSelection(0, 9, 13);
        QCOMPARE(view.selectedText(), QStringLiteral("line"));
        int start = 0;
        int end = 0;
        text->selection(0, &start, &end);
        QCOMPARE(start, 9);
        QCOMPARE(end, 13);
    }
};

// Makes the application object and runs the slots. The moc output is included below because a
// class with Q_OBJECT is declared in a .cpp file here.
QTEST_MAIN(ResultViewTest)
#include "tst_resultview.moc"
