/*
 * Presents a ResultView to assistive technology through Qt's accessibility interfaces, as editable
 * text made of the lines on screen. Lines picks the range, OffsetOf turns a document position into
 * an offset in the joined text, and posOf goes the other way; caret, selection, rectangle and
 * hit-test requests go through these two. Nothing is cached here, so an offset holds only until
 * the view scrolls or its text changes. InstallResultViewAccessible registers the factory that
 * makes these objects.
 */
#include "ui/view/ResultViewAccessible.h"

#include <QScrollBar>

#include <algorithm>

#include "ui/view/ResultView.h"

namespace tallyrook::ui {

ResultViewAccessible::ResultViewAccessible(ResultView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

ResultView* ResultViewAccessible::view() const {
    return static_cast<ResultView*>(widget());
}

std::pair<size_t, size_t> ResultViewAccessible::Lines(const ResultView* view) {
    const size_t first = view->firstVisibleLine();
    // One row more than visibleLineCount(), cut at the end of the document: with 100 lines, a
    // first line of 90 and a count of 20, the range is [90, 100).
    const size_t rows = view->visibleLineCount() + 1;
    return {first, std::min(view->lineCount(), first + rows)};
}

QString ResultViewAccessible::screenText() const {
    const auto [first, end] = Lines(view());
    QString text;
    for (size_t line = first; line < end; ++line) {
        if (line > first) text.append(QLatin1Char('\n'));
        text.append(view()->layoutOf(line).text);
    }
    return text;
}

int ResultViewAccessible::OffsetOf(const ResultView* view, TextPos pos) {
    const auto [first, end] = Lines(view);
    if (pos.line < first) return 0;
    int offset = 0;
    for (size_t line = first; line < end; ++line) {
        const int length = static_cast<int>(view->layoutOf(line).text.size());
        if (line == pos.line) return offset + static_cast<int>(view->unitOf(pos));
        offset += length + 1;
    }
    // Reached when pos lies below the range. Each line was counted with a '\n', but the last has
    // none: lines of 3 and 4 units add up to 9, less 1 gives 8, the length of screenText().
    return std::max(0, offset - 1);
}

TextPos ResultViewAccessible::posOf(int offset) const {
    const auto [first, end] = Lines(view());
    for (size_t line = first; line < end; ++line) {
        const int length = static_cast<int>(view()->layoutOf(line).text.size());
        // The '\n' takes one unit: with "abc" and "de", offset 3 is the end of the first line and
        // offset 4 becomes 0 in the second. A negative offset lands on the start of the first
        // line.
        if (offset <= length)
            return view()->posOfUnit(line, static_cast<size_t>(std::max(0, offset)));
        offset -= length + 1;
    }
    // An offset past the text falls to the end of the last line in the range.
    const size_t last = end > first ? end - 1 : first;
    return {last, view()->lineBytes(last).size()};
}

QAccessible::State ResultViewAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.multiLine = true;
    s.selectableText = true;
    s.focusable = true;
    return s;
}

QString ResultViewAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) return screenText();
    QString text = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && text.isEmpty()) text = view()->objectName();
    return text;
}

void* ResultViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast must come before the conversion to void*: the text interface is a second base
    // class, and its address differs from that of the object.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void ResultViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const Selection sel = view()->selection();
    if (selectionIndex != 0 || sel.empty()) return;
    *startOffset = offsetOf(sel.start());
    *endOffset = offsetOf(sel.end());
}

int ResultViewAccessible::selectionCount() const {
    return view()->hasSelection() ? 1 : 0;
}

void ResultViewAccessible::addSelection(int startOffset, int endOffset) {
    // There is one selection at most, so adding one replaces it.
    setSelection(0, startOffset, endOffset);
}

void ResultViewAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) view()->setCaret(view()->selection().caret);
}

void ResultViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) view()->setSelection(posOf(startOffset), posOf(endOffset));
}

int ResultViewAccessible::cursorPosition() const {
    return offsetOf(view()->selection().caret);
}

void ResultViewAccessible::setCursorPosition(int position) {
    view()->setCaret(posOf(position));
}

QString ResultViewAccessible::text(int startOffset, int endOffset) const {
    const QString all = screenText();
    // The start is clamped first because it is the lower bound for the end; an end before the
    // start gives an empty string.
    startOffset = std::clamp(startOffset, 0, static_cast<int>(all.size()));
    endOffset = std::clamp(endOffset, startOffset, static_cast<int>(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int ResultViewAccessible::characterCount() const {
    return static_cast<int>(screenText().size());
}

QRect ResultViewAccessible::characterRect(int offset) const {
    ResultView* v = view();
    const TextPos pos = posOf(offset);
    // posOf does not return a line above the first visible one, so this unsigned subtraction
    // cannot wrap.
    const int y = static_cast<int>(pos.line - v->firstVisibleLine()) * v->lineHeight_;
    const qreal x0 = v->xOf(pos);
    const TextPos next = v->nextPos(pos, false);
    // At the end of a line the next position is on another line, or is pos itself at the end of
    // the document; charWidth_ then stands in for the width.
    const qreal x1 =
        next.line == pos.line && next.col > pos.col ? v->xOf(next) : x0 + v->charWidth_;
    const int left = static_cast<int>(x0) + v->margin_ - v->horizontalScrollBar()->value();
    const QRect local(left, y, std::max(1, static_cast<int>(x1 - x0)), v->lineHeight_);
    return QRect(v->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int ResultViewAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    if (!view()->viewport()->rect().contains(local)) return -1;
    return offsetOf(view()->posAt(local));
}

void ResultViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
    view()->ensureVisible(posOf(endIndex));
    view()->ensureVisible(posOf(startIndex));
}

QString ResultViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

namespace {
QAccessibleInterface* Factory(const QString&, QObject* object) {
    // Returning null for other objects lets Qt go on to its other factories.
    if (auto* view = qobject_cast<ResultView*>(object)) return new ResultViewAccessible(view);
    return nullptr;
}
}  // namespace

void InstallResultViewAccessible() {
    // The static local runs the installation once, however often this is called.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

}  // namespace tallyrook::ui
