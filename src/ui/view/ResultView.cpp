/*
 * Shows and edits a text of lines, keeping the document, caret, cached layouts and scroll bars in
 * step. New text comes in through setSource, appendRunningLines or showFollowedLines, which reset
 * doc_; edits go through replaceSelection, undo or redo and end in afterEdit, while setSelection
 * ends in caretMoved. After a change of text the stale layouts go first, then the scroll ranges
 * are updated, then the view scrolls, and textChanged follows. Positions are a line and a byte
 * column, which the geometry methods turn into UTF-16 units and pixels and back.
 */
#include "ui/view/ResultView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "engine/ResultLines.h"
#include "ui/common/LocalText.h"
#include "ui/common/VclColor.h"
#include "ui/view/LineSource.h"
#include "ui/view/ResultViewAccessible.h"
#include "ui/view/SaveLines.h"
#include "ui/view/TextFinder.h"
#include "ui/view/TextOffsets.h"

namespace tallyrook::ui {
namespace {

constexpr int kTabGap = 2;  // characters between the widest text of a column and the next

QFont DefaultFont() {
    QFont font(QStringLiteral("Tahoma"), 8);
    // Where Tahoma is not installed the match is not exact, and the application's own family takes
    // its place at the same 8 points.
    if (!QFontInfo(font).exactMatch()) font = QFont(QApplication::font().family(), 8);
    return font;
}

// Text from outside (keys, clipboard, find box) with its line breaks as '\n'.
QString WithLineFeeds(QString text) {
    // The pair goes first: replacing '\r' first would turn one "\r\n" into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

ResultView::ResultView(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallResultViewAccessible();
    // Not a stop of the Tab key's focus cycle: inside the view Tab types a tab.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    background_ = palette().color(QPalette::Base);
    textColor_ = palette().color(QPalette::Text);
    // Comes last, as it measures the font and sets the scroll ranges for the still empty document.
    setViewFont(DefaultFont());
}

ResultView::~ResultView() = default;

// ---- content

void ResultView::setResult(std::shared_ptr<const ResultLines> result) {
    setSource(result ? std::make_shared<ResultLinesSource>(std::move(result)) : nullptr);
}

void ResultView::setSource(std::shared_ptr<const LineSource> source) {
    running_.reset();
    followBase_.reset();
    followed_ = false;
    // Copied before the pointer is moved into doc_; showFollowedLines later takes shown_ as the
    // base to append to.
    shown_ = source;
    // Read before the reset forgets the edits. The signal itself waits until the view has settled
    // on the new text.
    const bool wasModified = doc_.modified();
    doc_.reset(std::move(source));
    resetView();
    if (wasModified) emit modificationChanged(false);
}

QString ResultView::loadFile(const QString& path) {
    // Loaded into a result of its own, so a failed load leaves the text shown as it was.
    auto result = std::make_shared<ResultLines>();
    Problem problem;
    if (!ResultLines::LoadFile(QFile::encodeName(path).toStdString(), *result, problem)) {
        return Local(Describe(problem));
    }
    setResult(std::move(result));
    return {};
}

void ResultView::clear() {
    setSource(nullptr);
}

void ResultView::appendRunningLines(const ResultLines& lines) {
    if (lines.LineCount() == 0) return;
    // Only the first batch starts the view from the top. Later ones add lines at the end, so the
    // selection and the scroll position still fit.
    const bool first = !running_;
    if (first) running_ = std::make_shared<ResultLines>();
    for (const ResultLines::Segment& seg : lines.Segments())
        running_->Append(seg);
    // A new source over the lines so far; the document starts unedited, as
    // nothing may be edited meanwhile.
    doc_.reset(std::make_shared<ResultLinesSource>(running_));
    if (first) {
        resetView();
        return;
    }
    layouts_.clear();  // the last line, empty before, has text now
    updateScrollBars();
    viewport()->update();
    emit textChanged();
}

void ResultView::finishRunningLines(std::shared_ptr<const LineSource> source) {
    // Taken before setSource, which scrolls to the top and clears the selection. The bars cut the
    // old values to their new range by themselves.
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    const Selection kept = sel_;
    setSource(std::move(source));
    sel_ = {doc_.clamp(kept.anchor), doc_.clamp(kept.caret)};
    verticalScrollBar()->setValue(top);
    horizontalScrollBar()->setValue(left);
    emit selectionChanged();
}

void ResultView::setFollowing(bool on) {
    following_ = on;
    if (!on) return;
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
    // Set by hand, because setValue on a bar already at its maximum changes nothing and so does
    // not reach scrollContentsBy.
    atEnd_ = true;
}

void ResultView::showFollowedLines(std::shared_ptr<const LineSource> followed) {
    if (!followed) return;
    QScrollBar* bar = verticalScrollBar();
    // Asked before the text grows: afterwards the old value lies below the new maximum even for a
    // view that showed the end.
    const bool atEnd = bar->value() >= bar->maximum() || (following_ && atEnd_);
    const int top = bar->value();
    const Selection kept = sel_;
    if (!followed_) {
        // The base is taken once, since each call brings all the followed lines so far: 3 lines
        // and then 5 show as base + 5, not base + 3 + 5.
        followBase_ = shown_;
        followed_ = true;
    }
    shown_ = std::make_shared<JoinedLinesSource>(
        std::vector<std::shared_ptr<const LineSource>>{followBase_, std::move(followed)});
    doc_.reset(shown_);
    sel_ = {doc_.clamp(kept.anchor), doc_.clamp(kept.caret)};
    layouts_.clear();  // the last line, empty before, has text now
    updateScrollBars();
    bar->setValue(atEnd ? bar->maximum() : top);
    viewport()->update();
    emit textChanged();
}

bool ResultView::refuseWhileRunning() {
    if (!running_ && !following_) return false;
    QApplication::beep();
    return true;
}

void ResultView::resetView() {
    sel_ = {};
    keptX_ = -1;
    layouts_.clear();
    // updateScrollBars only widens this value, so the width of the old text has to be dropped
    // before the call.
    contentWidth_ = 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    emit textChanged();
    emit selectionChanged();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&event);
    }
}

QString ResultView::saveTo(const QString& path) {
    const std::string error = SaveLines(doc_.lines(), QFile::encodeName(path).toStdString());
    // Writing goes over the whole text, so the pages are released whether or not it succeeded.
    // After a failure the document still counts as modified.
    doc_.lines().releaseSourcePages();
    if (!error.empty()) return Local(error);
    if (doc_.modified()) {
        doc_.setUnmodified();
        emit modificationChanged(false);
    }
    return {};
}

// ---- display

void ResultView::setCodePage(const CodePage& codePage) {
    if (codePage == layouts_.codePage()) return;
    // The bytes of the text and the byte columns in sel_ stay the same; only their decoding for
    // display changes.
    layouts_.setCodePage(codePage);
    viewport()->update();
}

void ResultView::setViewFont(const QFont& font) {
    font_ = font;
    updateGeometry();
}

void ResultView::setFontSize(int points) {
    font_.setPointSize(points > 0 ? points : DefaultFont().pointSize());
    updateGeometry();
}

void ResultView::setBackground(const QColor& color) {
    background_ = color;
    textColor_ = ReadableTextOn(color);
    viewport()->update();
}

void ResultView::setMarkedTerms(const QStringList& terms, bool caseSensitive) {
    QTextCharFormat mark;
    mark.setBackground(QColor(255, 226, 64));
    // Set along with the yellow, because the view's own text colour can be white on a dark
    // background.
    mark.setForeground(QColor(Qt::black));
    layouts_.setMarks(terms, caseSensitive, mark);
    viewport()->update();
}

QList<qreal> ResultView::tabStops() const {
    return layouts_.tabStops();
}

// Measures the font and renews what depends on it. It hides QWidget::updateGeometry, which instead
// tells the parent layout that the size hint changed.
void ResultView::updateGeometry() {
    const QFontMetricsF metrics(font_);
    // Kept at 1 or more because visibleLineCount and posAt divide by it. Rounding up turns a
    // spacing of 12.4 into 13 pixels.
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
    charWidth_ = std::max<qreal>(1, metrics.averageCharWidth());
    margin_ = std::max(2, static_cast<int>(charWidth_ / 2));
    layouts_.setFont(font_, charWidth_ * kTabGap);
    contentWidth_ = 0;
    updateScrollBars();
    viewport()->update();
}

// ---- text access

QString ResultView::lineText(size_t line) const {
    return codePage().decode(doc_.line(line));
}

std::string ResultView::lineBytes(size_t line) const {
    return std::string(doc_.line(line));
}

QString ResultView::toPlainText() const {
    const std::string bytes = doc_.text({0, 0}, doc_.end());
    // bytes is a copy of the text, so the source's pages can go before the decoding.
    doc_.lines().releaseSourcePages();
    return codePage().decode(bytes);
}

QString ResultView::selectedText() const {
    const std::string bytes = doc_.text(sel_.start(), sel_.end());
    doc_.lines().releaseSourcePages();
    return codePage().decode(bytes);
}

void ResultView::setSelection(TextPos anchor, TextPos caret) {
    sel_ = {doc_.clamp(anchor), doc_.clamp(caret)};
    keptX_ = -1;
    caretMoved();
}

void ResultView::caretMoved() {
    // Ends the typing step, so that what is typed at the new place does not join the undo step of
    // the old one.
    doc_.closeTyping();
    ensureVisible(sel_.caret);
    restartBlink();
    viewport()->update();
    emit selectionChanged();
    notifyCaret();
}

qint64 ResultView::selectionStart() const {
    return static_cast<qint64>(OffsetOf(doc_.lines(), codePage(), sel_.start()));
}

qint64 ResultView::selectionLength() const {
    // Both ends are counted from the top of the text. For lines "ab" and "cd" in a single-byte
    // code page, a selection from (0, 1) to (1, 1) starts at 1, ends at 2 + 2 + 1 = 5 and is 4
    // long.
    return static_cast<qint64>(OffsetOf(doc_.lines(), codePage(), sel_.end())) - selectionStart();
}

void ResultView::setSelectionRange(qint64 start, qint64 length) {
    // A negative start becomes 0 without shortening the length: start -3 with length 5 selects
    // from 0 to 5.
    const uint64_t from = static_cast<uint64_t>(std::max<qint64>(0, start));
    const uint64_t to = from + static_cast<uint64_t>(std::max<qint64>(0, length));
    setSelection(PosAtOffset(doc_.lines(), codePage(), from),
                 PosAtOffset(doc_.lines(), codePage(), to));
}

size_t ResultView::firstVisibleLine() const {
    return static_cast<size_t>(verticalScrollBar()->value());
}

size_t ResultView::visibleLineCount() const {
    // A row cut off at the bottom does not count: 100 pixels with rows of 13 give 7. A viewport
    // lower than one row still gives 1.
    return static_cast<size_t>(std::max(1, viewport()->height() / lineHeight_));
}

// ---- edit commands

void ResultView::selectAll() {
    // The caret lands at the end, so the view scrolls there.
    setSelection({0, 0}, doc_.end());
}

void ResultView::copy() {
    if (sel_.empty()) return;
    QApplication::clipboard()->setText(selectedText());
}

void ResultView::cut() {
    if (sel_.empty()) return;
    copy();
    deleteSelection();
}

void ResultView::paste() {
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty()) insertOrRefuse(text, false);
}

void ResultView::deleteSelection() {
    if (!sel_.empty()) replaceSelection({}, false);
}

bool ResultView::insertText(const QString& text) {
    return insertOrRefuse(text, false);
}

bool ResultView::insertOrRefuse(const QString& text, bool typing) {
    // Asked here as well as in replaceSelection, so that text refused during a run is not encoded
    // and does not raise inputRefused.
    if (refuseWhileRunning()) return false;
    std::string bytes;
    // The whole text is encoded before anything changes, so a single character that does not fit
    // leaves document and selection as they were.
    if (!codePage().encode(WithLineFeeds(text), bytes)) {
        QApplication::beep();
        emit inputRefused();
        return false;
    }
    replaceSelection(bytes, typing);
    return true;
}

void ResultView::replaceSelection(const std::string& bytes, bool typing) {
    if (refuseWhileRunning()) return;
    const bool wasModified = doc_.modified();
    const TextPos start = sel_.start();
    const TextPos end = sel_.end();
    // sel_ is passed as it was before the edit, so that undo can bring it back.
    const TextPos caret = doc_.replace(start, end, bytes, sel_, typing);
    sel_ = {caret, caret};
    keptX_ = -1;
    afterEdit(start.line, end.line == start.line && caret.line == start.line, wasModified);
}

void ResultView::undo() {
    if (refuseWhileRunning()) return;
    const bool wasModified = doc_.modified();
    // With no step to undo, nothing is redrawn and no signal goes out.
    if (auto change = doc_.undo()) applyChange(change->firstLine, change->selection, wasModified);
}

void ResultView::redo() {
    if (refuseWhileRunning()) return;
    const bool wasModified = doc_.modified();
    if (auto change = doc_.redo()) applyChange(change->firstLine, change->selection, wasModified);
}

void ResultView::applyChange(size_t firstLine, const Selection& selection, bool wasModified) {
    sel_ = {doc_.clamp(selection.anchor), doc_.clamp(selection.caret)};
    keptX_ = -1;
    // The change tells only its first line, not how far it reached, so it is never treated as an
    // edit within one line.
    afterEdit(firstLine, false, wasModified);
}

void ResultView::afterEdit(size_t firstLine, bool oneLine, bool wasModified) {
    if (oneLine)
        layouts_.forget(firstLine);
    else
        layouts_.forgetFrom(firstLine);
    // Has to come before ensureVisible, whose setValue would otherwise be cut to the range of the
    // old text.
    updateScrollBars();
    ensureVisible(sel_.caret);
    restartBlink();
    viewport()->update();
    emit textChanged();
    emit selectionChanged();
    if (wasModified != doc_.modified()) emit modificationChanged(doc_.modified());
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&event);
    }
    notifyCaret();
}

// ---- find

bool ResultView::find(const QString& text) {
    // The search starts at the end of the selection, leaving nothing selected.
    sel_ = {sel_.end(), sel_.end()};
    const TextPos from = sel_.caret;
    std::string pattern;
    std::optional<FoundText> found;
    // A pattern that is empty or that the code page cannot hold counts as not found.
    if (codePage().encode(WithLineFeeds(text), pattern) && !pattern.empty()) {
        QElapsedTimer clock;
        clock.start();
        qint64 lastReport = -1;
        const size_t total = doc_.lineCount() + 1;
        size_t base = 0;
        const FindProgress progress = [&](size_t done) {
            const qint64 now = clock.elapsed();
            const qint64 interval = std::min(100, findProgressDelay_);
            if (now < findProgressDelay_ || (lastReport >= 0 && now - lastReport < interval))
                return;
            lastReport = now;
            // Held at 99 so that 100 is sent once, at the end, and only when an earlier report
            // went out.
            emit findProgress(static_cast<int>(std::min<size_t>(99, (base + done) * 100 / total)));
        };
        const LineTable& table = doc_.lines();
        found = FindForward(table, from, pattern, table.lineCount() - 1, progress);
        if (!found) {
            // From the top again, as far as the first search began.
            base = table.lineCount() - from.line;
            found = FindForward(table, {0, 0}, pattern, from.line, progress);
        }
        if (lastReport >= 0) emit findProgress(100);
    }
    if (found) {
        sel_ = {found->start, found->end};
        // The start is centred if it is off screen. The end is shown second, so it wins when a
        // long match does not fit whole.
        ensureVisible(found->start, true);
        ensureVisible(found->end);
    } else {
        sel_ = {};
        ensureVisible(sel_.caret);
    }
    keptX_ = -1;
    doc_.closeTyping();
    restartBlink();
    viewport()->update();
    emit selectionChanged();
    notifyCaret();
    // Done last, since ensureVisible may read lines again to lay them out.
    doc_.lines().releaseSourcePages();
    return found.has_value();
}

// ---- geometry

const LineLayouts::Entry& ResultView::layoutOf(size_t line) const {
    // A cached layout is used without comparing it to the text, so each change of text must drop
    // the layouts it affects.
    if (const LineLayouts::Entry* entry = layouts_.find(line)) return *entry;
    return layouts_.make(line, doc_.line(line));
}

size_t ResultView::unitOf(TextPos pos) const {
    // Counts only the bytes before the column: after a single two-byte character, column 2 is unit
    // 1.
    return codePage().unitsIn(doc_.line(pos.line).substr(0, pos.col));
}

TextPos ResultView::posOfUnit(size_t line, size_t unit) const {
    return {line, codePage().byteOffset(doc_.line(line), unit)};
}

// The result is in the text's own coordinates, without margin or scroll offset; posAt takes both
// out of the point before it asks the layout.
qreal ResultView::xOf(TextPos pos) const {
    const QTextLine row = layoutOf(pos.line).layout.lineAt(0);
    return row.isValid() ? row.cursorToX(static_cast<int>(unitOf(pos))) : 0;
}

TextPos ResultView::posAt(const QPoint& point) const {
    // Plain division rounds towards zero and would put y = -1 in row 0. With rows of 13 pixels, -1
    // to -13 give row -1 and -14 gives -2, so a point above the view reaches the lines before it.
    const long row = point.y() < 0 ? -1 - (-point.y() - 1) / lineHeight_ : point.y() / lineHeight_;
    const long line = std::clamp<long>(static_cast<long>(firstVisibleLine()) + row, 0,
                                       static_cast<long>(doc_.lineCount()) - 1);
    const QTextLine text = layoutOf(static_cast<size_t>(line)).layout.lineAt(0);
    const qreal x = point.x() - margin_ + horizontalScrollBar()->value();
    const int unit = text.isValid() ? text.xToCursor(x) : 0;
    return posOfUnit(static_cast<size_t>(line), static_cast<size_t>(std::max(0, unit)));
}

void ResultView::updateScrollBars() {
    const size_t visible = visibleLineCount();
    const size_t lines = doc_.lineCount();
    QScrollBar* v = verticalScrollBar();
    // The value is the first line shown: 100 lines with 30 visible scroll from 0 to 70.
    v->setRange(0, static_cast<int>(lines > visible ? lines - visible : 0));
    v->setPageStep(static_cast<int>(visible));
    v->setSingleStep(1);
    // Widths are known only for lines laid out; the longest line in bytes
    // gives a first guess, and painting widens it when a line is wider.
    contentWidth_ =
        std::max(contentWidth_, static_cast<qreal>(doc_.lines().longestLine()) * charWidth_);
    QScrollBar* h = horizontalScrollBar();
    const int width = viewport()->width();
    // Both margins belong to the scrolled width: content of 500.2 with margins of 3 in a viewport
    // of 300 gives 501 + 6 - 300 = 207.
    h->setRange(0, std::max(0, static_cast<int>(std::ceil(contentWidth_)) + 2 * margin_ - width));
    h->setPageStep(width);
    h->setSingleStep(static_cast<int>(std::ceil(charWidth_ * 2)));
}

void ResultView::ensureVisible(TextPos pos, bool centre) {
    const size_t first = firstVisibleLine();
    const size_t visible = visibleLineCount();
    QScrollBar* v = verticalScrollBar();
    if (pos.line < first || pos.line >= first + visible) {
        size_t top;
        if (centre)
            top = pos.line > visible / 2 ? pos.line - visible / 2 : 0;
        else
            top = pos.line < first ? pos.line : pos.line - visible + 1;
        v->setValue(static_cast<int>(top));
    }
    const qreal x = xOf(pos);
    QScrollBar* h = horizontalScrollBar();
    const int width = std::max(1, viewport()->width() - 2 * margin_);
    // The range has to reach x before the bar is set below, or the new value would be cut short.
    // The extra pixel leaves room for the caret.
    if (x + 1 > contentWidth_) {
        contentWidth_ = x + 1;
        updateScrollBars();
    }
    // Scrolls a third of the width further than needed, so that the next few moves do not scroll
    // again. With a width of 300, x = 900 coming from the left sets 900 - 300 + 100 = 700, and the
    // caret stands 200 pixels in.
    if (x < h->value())
        h->setValue(std::max(0, static_cast<int>(x) - width / 3));
    else if (x >= h->value() + width)
        h->setValue(static_cast<int>(x) - width + width / 3);
}

void ResultView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Read first, because updateScrollBars can move a bar and so reach scrollContentsBy, which
    // sets atEnd_ anew against the changed range.
    const bool keepEnd = following_ && atEnd_;
    updateScrollBars();
    if (keepEnd) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ResultView::scrollContentsBy(int, int) {
    // Scrolled by the user (or by a new range): whether it now shows the end.
    if (following_) atEnd_ = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    // The distances are ignored and the whole viewport is redrawn, as the vertical bar counts
    // lines, not pixels.
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ResultView::restartBlink() {
    caretShown_ = true;
    // The flash time covers one showing and one hiding, so 1000 ms means a change every 500. At 0
    // the timer stays off and the caret remains shown.
    const int period = QApplication::cursorFlashTime() / 2;
    if (hasFocus() && period > 0)
        blink_.start(period, this);
    else
        blink_.stop();
}

void ResultView::notifyCaret() {
    // Leaves before the caret's offset is worked out, which is needed only when an accessibility
    // client listens.
    if (!QAccessible::isActive()) return;
    QAccessibleTextCursorEvent event(this, ResultViewAccessible::OffsetOf(this, sel_.caret));
    QAccessible::updateAccessibility(&event);
}

}  // namespace tallyrook::ui
