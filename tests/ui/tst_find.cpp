// Find in a result view: from the end of the selection, wrapping to the top,
// with positions that count each line break as two characters.

#include <QtTest>

#include <string>
#include <vector>

#include "TestLines.h"
#include "ui/view/ResultView.h"

using namespace tallyrook::ui;
using Lines = std::vector<std::string>;

// QFETCH and addColumn pass values through QVariant, which needs the type declared to the
// meta-type system.
Q_DECLARE_METATYPE(Lines)

namespace {

// One Find from a given selection, as (start, length) in characters.
struct Step {
    qint64 selStart;
    qint64 selLength;
    QString text;
    // When this is false, start and length are both 0, since a failed Find leaves an empty
    // selection at the top.
    bool found;
    qint64 start;
    qint64 length;
};

}  // namespace

// The macro specialises a Qt template, so it has to stand at global scope, after the unnamed
// namespace is closed.
Q_DECLARE_METATYPE(Step)

class FindTest : public QObject {
    Q_OBJECT

  private slots:
    void steps_data() {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<Step>("step");
        // "xab\r\nab\r\n": x0 a1 b2 CR3 LF4 a5 b6 CR7 LF8
        const Lines ab = {"xab", "ab"};
        QTest::newRow("from the top") << ab << false << Step{0, 0, "ab", true, 1, 2};
        QTest::newRow("next after selection") << ab << false << Step{1, 2, "ab", true, 5, 2};
        QTest::newRow("wraps to the first") << ab << false << Step{5, 2, "ab", true, 1, 2};
        // The caret sits at the end of the second line, and only the final line break follows, so
        // the search wraps.
        QTest::newRow("caret after the last") << ab << false << Step{7, 0, "ab", true, 1, 2};
        QTest::newRow("only occurrence selected again")
            << ab << false << Step{0, 1, "x", true, 0, 1};
        // The selection ends at 2, between a1 and b2, so the occurrence at 1 is passed over for
        // the one at 5.
        QTest::newRow("selection end inside the occurrence")
            << ab << false << Step{0, 2, "ab", true, 5, 2};
        QTest::newRow("other case not found") << ab << false << Step{5, 2, "AB", false, 0, 0};
        QTest::newRow("empty text not found") << ab << false << Step{5, 2, "", false, 0, 0};
        QTest::newRow("across a line break") << ab << false << Step{0, 0, "b\r\na", true, 2, 4};
        // The length is that of the matched text, not of the text asked for: five characters are
        // given, but a1 to b6 is six because the break counts as CR and LF.
        QTest::newRow("line feed alone stands for a break")
            << ab << false << Step{0, 0, "ab\nab", true, 1, 6};
        QTest::newRow("whole line then empty last line")
            << ab << false << Step{3, 0, "\r\nab\r\n", true, 3, 6};
        // The search starts at 2, where only one "a" is left, so the match is the one at 0 again.
        QTest::newRow("overlap with caret found only after wrap")
            << Lines{"aaa"} << false << Step{0, 2, "aa", true, 0, 2};
        QTest::newRow("overlap with caret on a later line")
            << Lines{"x", "aaa"} << false << Step{3, 2, "aa", true, 3, 2};
        QTest::newRow("nothing in an empty result")
            << Lines{} << false << Step{0, 0, "a", false, 0, 0};
        // The lines are Windows-1251 bytes and the text is Unicode. The first line and its break
        // take 0 to 4, "Собака" 5 to 10, the space 11, so the second "Кот" starts at 12.
        QTest::newRow("legacy cyrillic")
            << Lines{"\xCA\xEE\xF2", "\xD1\xEE\xE1\xE0\xEA\xE0 \xCA\xEE\xF2"} << false
            << Step{0, 3, "Кот", true, 12, 3};
        QTest::newRow("character that the code page lacks")
            << Lines{"cafe"} << false << Step{0, 0, "café", false, 0, 0};
        // Characters here are UTF-16 units: two letters, CR and LF fill 0 to 3, the emoji takes 4
        // and 5 as a surrogate pair, the space 6, so "ok" starts at 7.
        QTest::newRow("utf8 counts characters, not bytes")
            << Lines{"\xD0\xB6\xD0\xB6", "\xF0\x9F\x98\x80 ok"} << true
            << Step{0, 0, "ok", true, 7, 2};
    }
    void steps() {
        QFETCH(Lines, lines);
        QFETCH(bool, utf8);
        QFETCH(Step, step);
        ResultView view;
        view.setCodePage(CodePage(utf8 ? CodePage::Kind::Utf8 : CodePage::Kind::Windows1251));
        view.setResult(test::Result(lines));
        view.setSelectionRange(step.selStart, step.selLength);
        // Checked before the search, so that a wrongly placed starting selection isn't mistaken
        // for a fault in find.
        QCOMPARE(view.selectionStart(), step.selStart);
        QCOMPARE(view.find(step.text), step.found);
        QCOMPARE(view.selectionStart(), step.start);
        QCOMPARE(view.selectionLength(), step.length);
    }

    // Repeated Finds over a result of several segments with edited lines
    // between them: each occurrence once, in order, then the first again.
    void stepsThroughSourceAndEditedLines() {
        ResultView view;
        view.setResult(test::NumberedResult(5000, 1000));
        // An edited line holding the text, between source lines that hold it.
        view.setCaret({2500, 0});
        view.insertText("line 4999 edited ");
        // A split line earlier on: source lines after it sit one line lower.
        view.setCaret({100, 2});
        view.insertText("\n");
        std::vector<size_t> seen;
        view.setCaret({0, 0});
        // Two lines hold the text, so four rounds visit both and then wrap to visit both again.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(view.find("line 4999"));
            seen.push_back(view.selection().start().line);
            QCOMPARE(view.selectedText(), QStringLiteral("line 4999"));
        }
        QCOMPARE(seen, (std::vector<size_t>{2501, 5000, 2501, 5000}));
        // From the end of an edited line into the source line after it.
        view.setCaret({3000, view.lineBytes(3000).size()});
        view.insertText("X");
        view.setCaret({0, 0});
        QVERIFY(view.find("X\r\nline 3000"));
        QCOMPARE(view.selection().start(), (TextPos{3000, 9}));
        QCOMPARE(view.selection().end(), (TextPos{3001, 9}));
    }

    void notFoundPutsCaretAtStart() {
        ResultView view;
        view.setResult(test::NumberedResult(200));
        view.setSelection({150, 2}, {150, 4});
        QVERIFY(!view.find("absent"));
        QCOMPARE(view.selection(), (Selection{{0, 0}, {0, 0}}));
        QCOMPARE(view.firstVisibleLine(), size_t{0});
    }

    void foundOccurrenceIsScrolledIntoView() {
        ResultView view;
        view.resize(300, 200);
        view.show();
        // The view must have its real size on screen before visibleLineCount can serve as the
        // measure below.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setResult(test::NumberedResult(100000));
        QVERIFY(view.find("line 77777"));
        const size_t first = view.firstVisibleLine();
        QVERIFY(first <= 77777 && 77777 < first + view.visibleLineCount());
    }

    void longFindReportsRisingProgress() {
        ResultView view;
        view.setResult(test::NumberedResult(600000, 200000));
        view.setFindProgressDelay(0);
        // Starting halfway makes the search wrap, so the checks below also cover progress across
        // the wrap, where it must not fall back.
        view.setCaret({300000, 0});
        QSignalSpy spy(&view, &ResultView::findProgress);
        QVERIFY(!view.find("absent"));
        QVERIFY(spy.size() >= 2);
        int last = -1;
        for (const QList<QVariant>& report : spy) {
            // Equal reports in a row are accepted, only a drop fails; starting from -1 lets the
            // first report be 0.
            QVERIFY(report.at(0).toInt() >= last);
            last = report.at(0).toInt();
        }
        QCOMPARE(last, 100);
    }
};

QTEST_MAIN(FindTest)
#include "tst_find.moc"
