// Edits of the line table: ranges across source and edited lines, and undo
// back to the source's bytes.

#include <QtTest>

#include <random>
#include <string>
#include <vector>

#include "TestLines.h"
#include "ui/view/TextDocument.h"

using namespace tallyrook::ui;
using Lines = std::vector<std::string>;

// Makes both types known to Qt's meta-type system, so that `addColumn` can store them in the
// `edits_data()` table and `QFETCH` can read them back.
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(TextPos)

namespace {

// Copies each line into a string, so the list stays as it was while the document is edited
// further; `edits()` holds such lists to compare undo against.
Lines LinesOf(const TextDocument& doc) {
    Lines out;
    doc.lines().forEachLine(0, [&](size_t, std::string_view text) {
        out.emplace_back(text);
        return true;
    });
    return out;
}

// The same edit on a plain vector of lines: what the table must match.
TextPos ReferenceReplace(Lines& lines, TextPos from, TextPos to, const std::string& bytes) {
    // The ends may come in either order, as the random edits pass them; everything below counts on
    // `from` not lying after `to`.
    if (to < from) std::swap(from, to);
    // The kept head of the first line and the new bytes are split together, while the tail of the
    // last line waits until the caret has been measured.
    std::string joined = lines[from.line].substr(0, from.col) + bytes;
    const std::string tail = lines[to.line].substr(to.col);
    Lines inserted;
    size_t pos = 0;
    // Each line feed closes one piece and the rest, even when empty, becomes the last, so
    // `inserted` is never empty and the table keeps at least one line.
    for (size_t nl; (nl = joined.find('\n', pos)) != std::string::npos; pos = nl + 1)
        inserted.push_back(joined.substr(pos, nl - pos));
    inserted.push_back(joined.substr(pos));
    // Taken before the tail is appended, since the caret belongs right after the new bytes.
    // Replacing {1,1} to {3,2} with "W\nT" in one, two, alpha, beta splits "tW\nT" into two
    // pieces: the caret is {1+2-1, 1} = {2,1}, and only then does the last piece become "Tta".
    const TextPos caret{from.line + inserted.size() - 1, inserted.back().size()};
    inserted.back() += tail;
    // `to.line` goes as well, hence the + 1: its remaining text already sits in `tail`.
    lines.erase(lines.begin() + static_cast<long>(from.line),
                lines.begin() + static_cast<long>(to.line) + 1);
    lines.insert(lines.begin() + static_cast<long>(from.line), inserted.begin(), inserted.end());
    return caret;
}

const Lines kSource = {"alpha", "beta", "gamma"};

}  // namespace

// Each test builds its own document. Two states are told apart throughout: `pristine()` is about
// the line table standing on the source's bytes, `modified()` about the distance from the last
// saved point in the history.
class TextDocumentTest : public QObject {
    Q_OBJECT

  private slots:
    void sourceEndsWithEmptyLine() {
        TextDocument doc;
        doc.reset(test::Source(test::Result(kSource)));
        QCOMPARE(LinesOf(doc), (Lines{"alpha", "beta", "gamma", ""}));
        QVERIFY(doc.lines().pristine());
        // Without a source the document still has one empty line, so position {0,0} exists.
        doc.reset(nullptr);
        QCOMPARE(LinesOf(doc), Lines{""});
    }

    // Each row: a first edit (on the source), then a second one that may
    // reach into the lines the first made.
    void edits_data() {
        QTest::addColumn<TextPos>("from1");
        QTest::addColumn<TextPos>("to1");
        QTest::addColumn<QByteArray>("text1");
        QTest::addColumn<TextPos>("from2");
        QTest::addColumn<TextPos>("to2");
        QTest::addColumn<QByteArray>("text2");
        QTest::addColumn<Lines>("expected");
        QTest::addColumn<TextPos>("caret");

        QTest::newRow("insert inside a line, then again")
            << TextPos{1, 2} << TextPos{1, 2} << QByteArray("XY") << TextPos{1, 0} << TextPos{1, 0}
            << QByteArray(">") << Lines{"alpha", ">beXYta", "gamma", ""} << TextPos{1, 1};
        // The second edit changes nothing, yet it has to be an undo step of its own, because
        // `edits()` undoes twice for every row.
        QTest::newRow("delete inside a line")
            << TextPos{0, 1} << TextPos{0, 4} << QByteArray() << TextPos{2, 5} << TextPos{2, 5}
            << QByteArray() << Lines{"aa", "beta", "gamma", ""} << TextPos{2, 5};
        // The text ends up equal to the source, but `edits()` still expects `modified()` to be
        // true: two edits lie in the history.
        QTest::newRow("split a line, join it back")
            << TextPos{1, 2} << TextPos{1, 2} << QByteArray("\n") << TextPos{1, 2} << TextPos{2, 0}
            << QByteArray() << Lines{"alpha", "beta", "gamma", ""} << TextPos{1, 2};
        QTest::newRow("join two source lines")
            << TextPos{0, 5} << TextPos{1, 0} << QByteArray() << TextPos{0, 9} << TextPos{1, 0}
            << QByteArray() << Lines{"alphabetagamma", ""} << TextPos{0, 9};
        QTest::newRow("delete across an edited line into source lines")
            << TextPos{1, 4} << TextPos{1, 4} << QByteArray("!") << TextPos{0, 3} << TextPos{2, 2}
            << QByteArray() << Lines{"alpmma", ""} << TextPos{0, 3};
        QTest::newRow("multi-line insert then replace across it")
            << TextPos{0, 0} << TextPos{0, 0} << QByteArray("one\ntwo\n") << TextPos{1, 1}
            << TextPos{3, 2} << QByteArray("W\nT") << Lines{"one", "tW", "Tta", "gamma", ""}
            << TextPos{2, 1};
        // Text on the last line leaves no empty line after it: the second edit joins "gamma" with
        // "nd", what is left of "end" from column 1.
        QTest::newRow("type on the empty last line")
            << TextPos{3, 0} << TextPos{3, 0} << QByteArray("end") << TextPos{2, 5} << TextPos{3, 1}
            << QByteArray() << Lines{"alpha", "beta", "gammand"} << TextPos{2, 5};
        QTest::newRow("delete everything")
            << TextPos{0, 0} << TextPos{3, 0} << QByteArray() << TextPos{0, 0} << TextPos{0, 0}
            << QByteArray("x") << Lines{"x"} << TextPos{0, 1};
    }
    void edits() {
        QFETCH(TextPos, from1);
        QFETCH(TextPos, to1);
        QFETCH(QByteArray, text1);
        QFETCH(TextPos, from2);
        QFETCH(TextPos, to2);
        QFETCH(QByteArray, text2);
        QFETCH(Lines, expected);
        QFETCH(TextPos, caret);

        TextDocument doc;
        doc.reset(test::Source(test::Result(kSource)));
        const Lines original = LinesOf(doc);
        doc.replace(from1, to1, text1.toStdString(), {});
        const Lines afterFirst = LinesOf(doc);
        const TextPos at = doc.replace(from2, to2, text2.toStdString(), {});
        QCOMPARE(LinesOf(doc), expected);
        QCOMPARE(at, caret);
        QVERIFY(doc.modified());

        QVERIFY(doc.undo());
        QCOMPARE(LinesOf(doc), afterFirst);
        QVERIFY(doc.undo());
        QCOMPARE(LinesOf(doc), original);
        // Two plain edits make exactly two steps, so a third undo has nothing to take back and
        // returns false.
        QVERIFY(!doc.undo());
        QVERIFY(doc.lines().pristine());  // the source's own bytes, not copies of them
        QVERIFY(!doc.modified());

        QVERIFY(doc.redo());
        QVERIFY(doc.redo());
        QCOMPARE(LinesOf(doc), expected);
    }

    void typingIsOneUndoStep() {
        TextDocument doc;
        doc.reset(test::Source(test::Result(kSource)));
        TextPos caret{1, 4};
        for (char ch : std::string("++-"))
            caret = doc.replace(caret, caret, std::string(1, ch), Selection{caret, caret}, true);
        QCOMPARE(doc.line(1), std::string_view("beta++-"));
        // Ends the running group, so the "!" becomes a separate step although it is typed right at
        // the caret.
        doc.closeTyping();
        caret = doc.replace(caret, caret, "!", {}, true);
        QCOMPARE(doc.line(1), std::string_view("beta++-!"));
        QVERIFY(doc.undo());
        QCOMPARE(doc.line(1), std::string_view("beta++-"));
        const auto change = doc.undo();
        QVERIFY(change);
        // Undoing the group gives back the selection passed with its first character, not with its
        // last.
        QCOMPARE(change->selection.caret, (TextPos{1, 4}));
        QCOMPARE(doc.line(1), std::string_view("beta"));
        QVERIFY(doc.lines().pristine());
        QVERIFY(doc.redo());
        QCOMPARE(doc.line(1), std::string_view("beta++-"));
    }

    void typingAfterSaveStartsNewStep() {
        TextDocument doc;
        doc.reset(test::Source(test::Result(kSource)));
        TextPos caret = doc.replace({0, 0}, {0, 0}, "a", {}, true);
        doc.setUnmodified();
        // Typed right behind the "a", but the saved point lies between them: undo must take back
        // only the "b" and land on the saved text.
        caret = doc.replace(caret, caret, "b", {}, true);
        QVERIFY(doc.modified());
        QVERIFY(doc.undo());
        QCOMPARE(doc.line(0), std::string_view("aalpha"));
        QVERIFY(!doc.modified());
    }

    void modifiedFollowsHistory() {
        TextDocument doc;
        doc.reset(test::Source(test::Result(kSource)));
        doc.replace({0, 0}, {0, 0}, "x", {});
        doc.setUnmodified();
        QVERIFY(doc.undo());
        QVERIFY(doc.modified());
        QVERIFY(doc.redo());
        QVERIFY(!doc.modified());
        QVERIFY(doc.undo());
        doc.replace({0, 0}, {0, 0}, "y", {});  // the saved state is out of reach now
        QVERIFY(doc.modified());
        // The text is the source's again, but the saved state was "xalpha", which the new edit
        // dropped from the redo history.
        QVERIFY(doc.undo());
        QVERIFY(doc.modified());
    }

    void textJoinsLinesWithLineFeeds() {
        TextDocument doc;
        doc.reset(test::Source(test::Result(kSource)));
        QCOMPARE(doc.text({0, 3}, {2, 2}), std::string("ha\nbeta\nga"));
        QCOMPARE(doc.text({2, 2}, {0, 3}), std::string("ha\nbeta\nga"));
        // The end is {3,0} on the empty last line, which is where the final line feed comes from.
        QCOMPARE(doc.text({0, 0}, doc.end()), std::string("alpha\nbeta\ngamma\n"));
    }

    // Many random edits over a multi-segment source, each checked against a
    // plain vector of lines; then every one undone.
    void randomEditsMatchReference() {
        auto result = test::NumberedResult(300, 64);
        TextDocument doc;
        doc.reset(test::Source(result));
        Lines reference = LinesOf(doc);
        const Lines original = reference;
        // A fixed seed repeats the same edits on each run of a build, so a failure can be
        // reproduced.
        std::mt19937 rng(20240613);
        // Gives 0 to n - 1; `n` must not be 0, or n - 1 wraps around.
        auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
        const char* inserts[] = {"", "z", "\n", "a\nb", "\n\n", "long text", "x\ny\nz\n"};
        for (int step = 0; step < 400; ++step) {
            auto randomPos = [&] {
                const size_t line = pick(reference.size());
                // The + 1 admits the column behind the last character, and column 0 of an empty
                // line.
                return TextPos{line, pick(reference[line].size() + 1)};
            };
            TextPos from = randomPos();
            TextPos to = pick(3) == 0 ? randomPos() : from;
            // Mostly short ranges, now and then one across many lines.
            if (pick(4) == 0 && from.line + 1 < reference.size())
                to = {std::min(reference.size() - 1, from.line + pick(40)), 0};
            const std::string bytes = inserts[pick(std::size(inserts))];
            const TextPos expect = ReferenceReplace(reference, from, to, bytes);
            // The typing flag is set at random, so edits may or may not merge into one step.
            const TextPos caret = doc.replace(from, to, bytes, {}, pick(2) == 0);
            QCOMPARE(caret, expect);
            QCOMPARE(doc.lineCount(), reference.size());
            // Caret and line count are checked at every step, the full text only at every
            // twentieth, as that copies all lines.
            if (step % 20 == 0) QCOMPARE(LinesOf(doc), reference);
        }
        QCOMPARE(LinesOf(doc), reference);
        // Merged typing leaves the number of steps unknown, so undo runs until it returns false.
        while (doc.undo()) {
        }
        QCOMPARE(LinesOf(doc), original);
        QVERIFY(doc.lines().pristine());
        while (doc.redo()) {
        }
        QCOMPARE(LinesOf(doc), reference);
    }
};

// No application object is created; these tests use neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TextDocumentTest)
#include "tst_textdocument.moc"
