// Painting of the result view: only the lines on screen are decoded and drawn.

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCharFormat>

#include <algorithm>

#include "ui/view/ResultView.h"

namespace tallyrook::ui {

void ResultView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), background_);
    painter.setPen(textColor_);

    const size_t first = firstVisibleLine();
    const size_t rows = static_cast<size_t>(viewport()->height() / lineHeight_ + 1);
    const size_t end = std::min(doc_.lineCount(), first + rows);
    const TextPos selStart = sel_.start();
    const TextPos selEnd = sel_.end();
    // The selection stays visible, in the active colours, while the view has no focus.
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Active, QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::Active, QPalette::HighlightedText));
    const qreal left = margin_ - horizontalScrollBar()->value();
    qreal widest = 0;
    // Lay out every line on screen before drawing any: a line that widens a
    // column moves the tab stops of all, and the lines before it are laid
    // out again. The stops only grow, so this settles.
    for (int round = 0; round < 4; ++round) {
        const unsigned generation = layouts_.generation();
        for (size_t line = first; line < end; ++line)
            layoutOf(line);
        if (layouts_.generation() == generation) break;
    }

    for (size_t line = first; line < end; ++line) {
        const qreal top = static_cast<qreal>((line - first) * static_cast<size_t>(lineHeight_));
        if (top > event->rect().bottom() || top + lineHeight_ < event->rect().top()) continue;
        const LineLayouts::Entry& entry = layoutOf(line);
        widest = std::max(widest, entry.width);
        const QPointF at(left, top);
        QList<QTextLayout::FormatRange> ranges = entry.marks;
        if (!sel_.empty() && line >= selStart.line && line <= selEnd.line) {
            const size_t from = line == selStart.line ? unitOf(selStart) : 0;
            const size_t to =
                line == selEnd.line ? unitOf(selEnd) : static_cast<size_t>(entry.text.size());
            if (to > from)
                ranges.append({static_cast<int>(from), static_cast<int>(to - from), selected});
            if (line < selEnd.line) {
                // The selected line break shows as a bit of highlight after the line.
                painter.fillRect(QRectF(left + entry.width, top, charWidth_, lineHeight_),
                                 selected.background());
            }
        }
        entry.layout.draw(&painter, at, ranges);
        if (line == sel_.caret.line && caretShown_ && hasFocus())
            entry.layout.drawCursor(&painter, at, static_cast<int>(unitOf(sel_.caret)), 1);
    }
    layouts_.trim(first, end);
    if (widest > contentWidth_) {
        // A line wider than guessed widens the horizontal range once painting is done.
        contentWidth_ = widest;
        QMetaObject::invokeMethod(
            this, [this] { updateScrollBars(); }, Qt::QueuedConnection);
    }
}

}  // namespace tallyrook::ui
