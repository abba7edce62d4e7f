// Keyboard, mouse and input-method handling of the result view.

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimerEvent>

#include <algorithm>
#include <functional>
#include <utility>

#include "ui/view/ResultView.h"

namespace tallyrook::ui {
namespace {

// Text a key press types, as a plain text editor takes it.
bool IsTyping(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty()) return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Ctrl alone, Alt alone (a menu's letter) or Meta make a command, never
    // text; Ctrl with Alt is AltGr on some keyboards.
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    if ((mods & Qt::MetaModifier) || ctrl != alt) return false;
    // Keys such as Escape or Return may carry a control character as their text, which must not
    // count as typing; a tab is the one exception.
    for (QChar ch : text) {
        if (ch.category() == QChar::Other_Control && ch != QLatin1Char('\t')) return false;
    }
    return true;
}

bool IsPlainTab(const QKeyEvent* event) {
    // Shift is let through here, so a caller that cares about it has to test it separately, as
    // event() does.
    return event->key() == Qt::Key_Tab &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// Decides which keys the view claims before the window's shortcuts see them. It has to agree with
// keyPressEvent: a key handled there but not listed here can be taken by a shortcut and never
// arrive.
bool IsEditingKey(QKeyEvent* event) {
    static const QKeySequence::StandardKey kKeys[] = {QKeySequence::Copy,
                                                      QKeySequence::Cut,
                                                      QKeySequence::Paste,
                                                      QKeySequence::Undo,
                                                      QKeySequence::Redo,
                                                      QKeySequence::SelectAll,
                                                      QKeySequence::Delete,
                                                      QKeySequence::DeleteStartOfWord,
                                                      QKeySequence::DeleteEndOfWord,
                                                      QKeySequence::MoveToNextChar,
                                                      QKeySequence::MoveToPreviousChar,
                                                      QKeySequence::MoveToNextWord,
                                                      QKeySequence::MoveToPreviousWord,
                                                      QKeySequence::MoveToNextLine,
                                                      QKeySequence::MoveToPreviousLine,
                                                      QKeySequence::MoveToNextPage,
                                                      QKeySequence::MoveToPreviousPage,
                                                      QKeySequence::MoveToStartOfLine,
                                                      QKeySequence::MoveToEndOfLine,
                                                      QKeySequence::MoveToStartOfDocument,
                                                      QKeySequence::MoveToEndOfDocument,
                                                      QKeySequence::SelectNextChar,
                                                      QKeySequence::SelectPreviousChar,
                                                      QKeySequence::SelectNextWord,
                                                      QKeySequence::SelectPreviousWord,
                                                      QKeySequence::SelectNextLine,
                                                      QKeySequence::SelectPreviousLine,
                                                      QKeySequence::SelectNextPage,
                                                      QKeySequence::SelectPreviousPage,
                                                      QKeySequence::SelectStartOfLine,
                                                      QKeySequence::SelectEndOfLine,
                                                      QKeySequence::SelectStartOfDocument,
                                                      QKeySequence::SelectEndOfDocument};
    for (QKeySequence::StandardKey key : kKeys) {
        if (event->matches(key)) return true;
    }
    switch (event->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        case Qt::Key_Tab:
            // Tab types a tab; with Ctrl it switches tabs, with Alt it is the desktop's.
            return IsPlainTab(event);
        default:
            return IsTyping(event);
    }
}

}  // namespace

bool ResultView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // The view's own editing keys win over the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsEditingKey(key)) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary KeyPress
            // instead of triggering a shortcut, so the real work is still done in keyPressEvent.
            key->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        // Tab types a tab here instead of moving the focus; Shift+Tab still leaves.
        auto* key = static_cast<QKeyEvent*>(event);
        // This has to happen before the base class runs, because QWidget's own event handling uses
        // Tab to move the focus before keyPressEvent gets a chance.
        if (IsPlainTab(key) && !(key->modifiers() & Qt::ShiftModifier)) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ResultView::keyPressEvent(QKeyEvent* event) {
    // Emitted before the key acts, so a directly connected slot sees the text and selection as
    // they were.
    emit keyPressed(event->key(), event->modifiers());
    // Kept here even when the view has no use for it: the window has had it
    // through keyPressed and must not get it a second time from its child.
    event->accept();

    // These motions only compute a position from the one given and change nothing; moveCaret
    // applies the result.
    const auto next = [this](TextPos p) { return nextPos(p, false); };
    const auto prev = [this](TextPos p) { return previousPos(p, false); };
    const auto nextWord = [this](TextPos p) { return nextPos(p, true); };
    const auto prevWord = [this](TextPos p) { return previousPos(p, true); };
    const auto lineStart = [](TextPos p) { return TextPos{p.line, 0}; };
    // A column counts bytes of the stored line, not units of the decoded text, so the end of the
    // line is its byte size.
    const auto lineEnd = [this](TextPos p) { return TextPos{p.line, doc_.line(p.line).size()}; };
    const auto docStart = [](TextPos) { return TextPos{0, 0}; };
    const auto docEnd = [this](TextPos) { return doc_.end(); };
    // Each entry pairs the plain and the selecting binding of one motion. The first entry that
    // matches wins, and the selecting binding decides whether the anchor stays where it is.
    const std::pair<std::pair<QKeySequence::StandardKey, QKeySequence::StandardKey>,
                    std::function<TextPos(TextPos)>>
        motions[] = {
            {{QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar}, next},
            {{QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar}, prev},
            {{QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord}, nextWord},
            {{QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord}, prevWord},
            {{QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine}, lineStart},
            {{QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine}, lineEnd},
            {{QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument}, docStart},
            {{QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument}, docEnd},
        };
    for (const auto& [keys, go] : motions) {
        const bool select = event->matches(keys.second);
        if (select || event->matches(keys.first)) {
            // Without Shift, Left and Right first collapse a selection to its edge.
            if (!select && !sel_.empty() &&
                (keys.first == QKeySequence::MoveToNextChar ||
                 keys.first == QKeySequence::MoveToPreviousChar)) {
                moveCaret(keys.first == QKeySequence::MoveToNextChar ? sel_.end() : sel_.start(),
                          false);
                return;
            }
            moveCaret(go(sel_.caret), select);
            return;
        }
    }
    const long page = static_cast<long>(visibleLineCount());
    const std::pair<std::pair<QKeySequence::StandardKey, QKeySequence::StandardKey>, long>
        verticals[] = {
            {{QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine}, 1},
            {{QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine}, -1},
            {{QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage}, page},
            {{QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage}, -page},
        };
    for (const auto& [keys, lines] : verticals) {
        const bool select = event->matches(keys.second);
        if (select || event->matches(keys.first)) {
            if (lines == page || lines == -page) {
                // A page key moves the view by a page too, keeping the caret's place on screen.
                QScrollBar* v = verticalScrollBar();
                // The scroll bar counts lines and limits the value to its range, so near either
                // end of the document the view moves by less than a page.
                v->setValue(v->value() + static_cast<int>(lines));
            }
            // The last argument keeps keptX_, so that a run of vertical moves goes on aiming at
            // the same horizontal place.
            moveCaret(lineMove(sel_.caret, lines), select, true);
            return;
        }
    }

    if (event->matches(QKeySequence::Copy)) return copy();
    if (event->matches(QKeySequence::Cut)) return cut();
    if (event->matches(QKeySequence::Paste)) return paste();
    if (event->matches(QKeySequence::Undo)) return undo();
    if (event->matches(QKeySequence::Redo)) return redo();
    if (event->matches(QKeySequence::SelectAll)) return selectAll();

    const bool deleteWordBack = event->matches(QKeySequence::DeleteStartOfWord);
    const bool deleteWordOn = event->matches(QKeySequence::DeleteEndOfWord);
    // With nothing selected, Backspace and Delete select what they remove;
    // at either end of the text that is nothing, and nothing is changed.
    if (event->key() == Qt::Key_Backspace || deleteWordBack) {
        // Only the anchor moves, which makes a selection from there to the caret. At column 0 the
        // anchor goes to the end of the line above, so Backspace removes the line break and joins
        // the two lines.
        if (sel_.empty()) sel_.anchor = previousPos(sel_.caret, deleteWordBack);
        return deleteSelection();
    }
    if (event->matches(QKeySequence::Delete) || deleteWordOn) {
        if (sel_.empty()) sel_.anchor = nextPos(sel_.caret, deleteWordOn);
        return deleteSelection();
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        replaceSelection("\n", false);
        return;
    }
    if (IsPlainTab(event)) {
        insertOrRefuse(QStringLiteral("\t"), true);
        return;
    }
    // A key that gets this far without typing anything does nothing more; it was accepted at the
    // top.
    if (IsTyping(event)) insertOrRefuse(event->text(), true);
}

void ResultView::inputMethodEvent(QInputMethodEvent* event) {
    // An event that only updates text still being composed has an empty commit string and leaves
    // the document alone.
    if (!event->commitString().isEmpty()) insertOrRefuse(event->commitString(), true);
    event->accept();
}

QVariant ResultView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle: {
            const int y =
                (static_cast<int>(sel_.caret.line) - static_cast<int>(firstVisibleLine())) *
                lineHeight_;
            const int x =
                static_cast<int>(xOf(sel_.caret)) + margin_ - horizontalScrollBar()->value();
            // The rectangle is worked out in viewport coordinates, while the query is answered in
            // those of the whole widget, hence the shift by the viewport's position.
            return QRect(x, y, 1, lineHeight_).translated(viewport()->pos());
        }
        case Qt::ImCursorPosition:
            return static_cast<int>(unitOf(sel_.caret));
        case Qt::ImAnchorPosition:
            // The surrounding text reported below is the caret's line alone, so an anchor on
            // another line has no offset in it. The caret's own offset is given instead, which
            // reads as no selection and agrees with the empty ImCurrentSelection.
            return sel_.anchor.line == sel_.caret.line ? static_cast<int>(unitOf(sel_.anchor))
                                                       : static_cast<int>(unitOf(sel_.caret));
        case Qt::ImSurroundingText:
            return lineText(sel_.caret.line);
        case Qt::ImCurrentSelection:
            return sel_.anchor.line == sel_.caret.line ? selectedText() : QString();
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- caret motion

TextPos ResultView::nextPos(TextPos pos, bool word) const {
    // At or past the end of a line the step crosses the line break to the start of the next line,
    // for words as for characters. At the end of the document pos comes back unchanged, which
    // callers such as Delete rely on to find nothing to remove.
    const std::string_view text = doc_.line(pos.line);
    if (pos.col >= text.size())
        return pos.line + 1 < doc_.lineCount() ? TextPos{pos.line + 1, 0} : pos;
    const QTextLayout& layout = layoutOf(pos.line).layout;
    // QTextLayout counts UTF-16 units, so the byte column is converted on the way in and back on
    // the way out. Its cursor positions do not split a surrogate pair or part a letter from its
    // combining marks.
    const int unit = layout.nextCursorPosition(
        static_cast<int>(unitOf(pos)), word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
    return posOfUnit(pos.line, static_cast<size_t>(unit));
}

TextPos ResultView::previousPos(TextPos pos, bool word) const {
    // The mirror of nextPos: column 0 goes to the end of the line above, and the start of the
    // document stays put.
    if (pos.col == 0)
        return pos.line > 0 ? TextPos{pos.line - 1, doc_.line(pos.line - 1).size()} : pos;
    const QTextLayout& layout = layoutOf(pos.line).layout;
    const int unit = layout.previousCursorPosition(
        static_cast<int>(unitOf(pos)), word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
    return posOfUnit(pos.line, static_cast<size_t>(unit));
}

TextPos ResultView::lineMove(TextPos pos, long lines) {
    const long last = static_cast<long>(doc_.lineCount()) - 1;
    const long target = std::clamp(static_cast<long>(pos.line) + lines, 0L, last);
    // A negative keptX_ means that no place is kept. The first vertical move stores the caret's x,
    // and later ones reuse it: starting at x 200, the caret may stop at 80 on a short line and
    // still return to 200 on the next long one.
    if (keptX_ < 0) keptX_ = xOf(pos);
    // Only the first row of the layout is used, as a document line takes one row on screen. A
    // layout without rows puts the caret at unit 0.
    const QTextLine row = layoutOf(static_cast<size_t>(target)).layout.lineAt(0);
    const int unit = row.isValid() ? row.xToCursor(keptX_) : 0;
    return posOfUnit(static_cast<size_t>(target), static_cast<size_t>(std::max(0, unit)));
}

Selection ResultView::wordAt(TextPos pos) const {
    const QString& text = layoutOf(pos.line).text;
    auto isWord = [&](qsizetype i) {
        const QChar ch = text.at(i);
        return ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch.isMark();
    };
    qsizetype unit = static_cast<qsizetype>(unitOf(pos));
    // A click just after a word takes that word.
    if ((unit >= text.size() || !isWord(unit)) && unit > 0 && isWord(unit - 1)) --unit;
    // An empty line, or a position at the end of a line that no word touches, gives an empty
    // selection.
    if (unit >= text.size()) return {pos, pos};
    // Starts with the one character at unit and grows only if it belongs to a word. In "ab, c"
    // unit 1 gives "ab", while unit 3, the space after the comma, gives just that space.
    qsizetype b = unit;
    qsizetype e = unit + 1;
    if (isWord(unit)) {
        while (b > 0 && isWord(b - 1))
            --b;
        while (e < text.size() && isWord(e))
            ++e;
    }
    return {posOfUnit(pos.line, static_cast<size_t>(b)),
            posOfUnit(pos.line, static_cast<size_t>(e))};
}

// All caret motion by key or mouse ends here. A move that does not keep the column forgets keptX_,
// and without extend the anchor joins the caret, dropping the selection. A caller that sets
// sel_.anchor itself must pass extend as true, or its anchor is overwritten. caretMoved() comes
// last, when both ends are in place.
void ResultView::moveCaret(TextPos pos, bool extend, bool keepColumn) {
    if (!keepColumn) keptX_ = -1;
    sel_.caret = doc_.clamp(pos);
    if (!extend) sel_.anchor = sel_.caret;
    caretMoved();
}

// ---- mouse

void ResultView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const TextPos pos = posAt(event->position().toPoint());
    dragging_ = true;
    // Releasing the button does not reset this, so it may still be set from an earlier double
    // click.
    dragWords_ = false;
    // With Shift the old anchor stays, and the selection runs from there to the click.
    moveCaret(pos, event->modifiers() & Qt::ShiftModifier);
}

void ResultView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
    // The word is remembered because a drag that follows grows from it in either direction.
    // dragging_ has to be set again, since the release after the first click cleared it.
    dragWord_ = wordAt(posAt(event->position().toPoint()));
    dragging_ = true;
    dragWords_ = true;
    sel_.anchor = dragWord_.start();
    moveCaret(dragWord_.end(), true);
}

void ResultView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
    // Kept for timerEvent, which goes on scrolling towards this point while the mouse rests
    // outside the view. The timer is started only when idle, as restarting it on each move would
    // put off its next tick.
    dragPoint_ = event->position().toPoint();
    // Outside the view the selection goes on growing while the button is held.
    if (viewport()->rect().contains(dragPoint_))
        dragScroll_.stop();
    else if (!dragScroll_.isActive())
        dragScroll_.start(50, this);
    const TextPos pos = posAt(dragPoint_);
    if (dragWords_) {
        const Selection word = wordAt(pos);
        // The anchor changes sides so that the word first clicked stays selected. In "one two
        // three", with "two" at 4 to 7, dragging into "one" puts the anchor at 7 and the caret at
        // 0; dragging into "three" puts them at 4 and 13.
        if (pos < dragWord_.start()) {
            sel_.anchor = dragWord_.end();
            moveCaret(word.start(), true);
        } else {
            sel_.anchor = dragWord_.start();
            moveCaret(std::max(word.end(), dragWord_.end()), true);
        }
        return;
    }
    moveCaret(pos, true);
}

void ResultView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    dragging_ = false;
    dragScroll_.stop();
    // Where the platform has a separate mouse selection, as X11 does, the selected text goes
    // there; the ordinary clipboard is not touched.
    if (!sel_.empty() && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void ResultView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(tr("Undo"), this, &ResultView::undo)->setEnabled(doc_.canUndo());
    menu.addAction(tr("Redo"), this, &ResultView::redo)->setEnabled(doc_.canRedo());
    menu.addSeparator();
    menu.addAction(tr("Cut"), this, &ResultView::cut)->setEnabled(hasSelection());
    menu.addAction(tr("Copy"), this, &ResultView::copy)->setEnabled(hasSelection());
    menu.addAction(tr("Paste"), this, &ResultView::paste)
        ->setEnabled(!QApplication::clipboard()->text().isEmpty());
    menu.addAction(tr("Delete"), this, &ResultView::deleteSelection)->setEnabled(hasSelection());
    menu.addSeparator();
    menu.addAction(tr("Select All"), this, &ResultView::selectAll);
    // exec() returns only once the menu has closed, so the menu can live on the stack. The enabled
    // states above are worked out once, before it is shown.
    menu.exec(event->globalPos());
}

// ---- focus and timers

void ResultView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void ResultView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // Stopping the timer may leave caretShown_ true; the caret still goes, because painting also
    // asks for the focus.
    blink_.stop();
    viewport()->update();  // the selection stays shown; the caret goes
}

void ResultView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update();
    } else if (event->timerId() == dragScroll_.timerId()) {
        QScrollBar* v = verticalScrollBar();
        // One line for each tick of the 50 ms timer, so about 20 lines a second. A pointer that is
        // only off to the side scrolls neither way.
        if (dragPoint_.y() < 0) v->setValue(v->value() - 1);
        if (dragPoint_.y() >= viewport()->height()) v->setValue(v->value() + 1);
        // Must follow the scrolling: the pointer has not moved, but the same point now lies over
        // another line, and that is what extends the selection.
        moveCaret(posAt(dragPoint_), true);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

}  // namespace tallyrook::ui
