#pragma once
// The text view of one result tab (ML0 to ML15): an editable plain text view
// over a result of any size. It paints only the lines on screen; its text is
// a line table over the engine's result bytes plus the lines edited since,
// decoded for display through the tab's code page.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "ui/common/CodePage.h"
#include "ui/view/LineLayouts.h"
#include "ui/view/TextDocument.h"

namespace tallyrook {
class ResultLines;
}

namespace tallyrook::ui {

class LineSource;

class ResultView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit ResultView(QWidget* parent = nullptr);
    ~ResultView() override;

    // Content. Each replaces the whole text and forgets the edit history.
    void setResult(std::shared_ptr<const ResultLines> result);
    void setSource(std::shared_ptr<const LineSource> source);
    // Reads a result file (lines ended by CR LF); empty on success, else why not.
    QString loadFile(const QString& path);
    void clear();
    // Lines of a run still under way, added after those shown, in scan
    // order: the view keeps its place, and refuses edits until the run's
    // result comes (finishRunningLines, setSource) or it is cleared.
    void appendRunningLines(const ResultLines& lines);
    bool showsRunningLines() const { return running_ != nullptr; }
    // The run's whole result in place of its lines so far; the view keeps
    // its place and selection (the lines shown come first in the result).
    void finishRunningLines(std::shared_ptr<const LineSource> source);
    // The lines appended to the logs of a followed tab so far (FollowedLines),
    // after the result: the view goes on showing the end when it showed it,
    // else keeps its place. Edits are refused while following (`setFollowing`).
    void showFollowedLines(std::shared_ptr<const LineSource> followed);
    // Following on goes to the end of the text. While it follows, a view that
    // shows its end keeps showing it, also when its height changes (its tab
    // hidden and shown again, the labels over it taller or lower).
    void setFollowing(bool on);
    // Writes the text with CR LF line breaks in its code page, replacing the
    // file atomically; empty on success, else a message naming file and reason.
    QString saveTo(const QString& path);

    // Display.
    void setCodePage(const CodePage& codePage);
    const CodePage& codePage() const { return layouts_.codePage(); }
    void setViewFont(const QFont& font);
    void setFontSize(int points);  // 0 or less: the default size
    QFont viewFont() const { return font_; }
    void setBackground(const QColor& color);
    QColor background() const { return background_; }
    // The colour of the text: black or white, whichever reads on the background.
    QColor textColor() const { return textColor_; }
    // Marks every occurrence of the terms in the lines shown; with
    // caseSensitive off A..Z match a..z (the terms come lower case).
    void setMarkedTerms(const QStringList& terms, bool caseSensitive);
    const QStringList& markedTerms() const { return layouts_.markedTerms(); }
    // The x of each column's start after the first, measured on the lines
    // laid out so far (the elastic tab stops).
    QList<qreal> tabStops() const;

    // Text access. A result of n lines shows as n + 1 lines, the last one
    // empty: its text ends with a line break.
    size_t lineCount() const { return doc_.lineCount(); }
    QString lineText(size_t line) const;
    std::string lineBytes(size_t line) const;
    QString toPlainText() const;  // the whole text decoded, lines joined by '\n'
    bool isModified() const { return doc_.modified(); }
    const TextDocument& document() const { return doc_; }

    // Caret and selection as (line, byte column) positions.
    Selection selection() const { return sel_; }
    void setSelection(TextPos anchor, TextPos caret);
    void setCaret(TextPos caret) { setSelection(caret, caret); }
    bool hasSelection() const { return !sel_.empty(); }
    QString selectedText() const;  // decoded, lines joined by '\n'
    // Caret and selection as character offsets into the whole text, each line
    // break counting as two characters. Each call goes over the text before
    // the position.
    qint64 selectionStart() const;
    qint64 selectionLength() const;
    void setSelectionRange(qint64 start, qint64 length);

    size_t firstVisibleLine() const;
    size_t visibleLineCount() const;  // lines that fit whole on screen

    // Time a find may run before it reports progress, 200 ms unless changed;
    // reports then follow at most every 100 ms (or every delay, if shorter).
    void setFindProgressDelay(int milliseconds) { findProgressDelay_ = milliseconds; }

  public slots:
    void selectAll();
    void copy();
    void cut();
    void paste();
    void undo();
    void redo();
    void deleteSelection();
    // Inserts text at the caret in place of the selection, as typing does;
    // false (and a beep) when the code page cannot hold some character.
    bool insertText(const QString& text);
    // Looks for text after the selection, then from the top: selects and shows
    // the occurrence found; when there is none the caret goes to the start.
    bool find(const QString& text);

  signals:
    void modificationChanged(bool modified);
    void textChanged();
    void selectionChanged();
    // Every key press, before the view acts on it: the window's shortcuts.
    // The view keeps every key press it receives, so this is the one way the
    // window hears of them (keys the window takes as shortcuts never get here).
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);
    // Typed or pasted text that the code page cannot hold was refused.
    void inputRefused();
    // A find that takes a while: percent of the text gone over.
    void findProgress(int percent);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    friend class ResultViewAccessible;

    void resetView();
    // True (with a beep) while a run's lines are shown: they are not edited.
    bool refuseWhileRunning();
    const LineLayouts::Entry& layoutOf(size_t line) const;
    size_t unitOf(TextPos pos) const;  // UTF-16 column of a position
    TextPos posOfUnit(size_t line, size_t unit) const;
    qreal xOf(TextPos pos) const;
    TextPos posAt(const QPoint& point) const;  // viewport coordinates
    TextPos nextPos(TextPos pos, bool word) const;
    TextPos previousPos(TextPos pos, bool word) const;
    TextPos lineMove(TextPos pos, long lines);
    Selection wordAt(TextPos pos) const;

    void moveCaret(TextPos pos, bool extend, bool keepColumn = false);
    // Replaces the selection by bytes; typing joins undo steps.
    void replaceSelection(const std::string& bytes, bool typing);
    bool insertOrRefuse(const QString& text, bool typing);
    void afterEdit(size_t firstLine, bool oneLine, bool wasModified);
    void applyChange(size_t firstLine, const Selection& selection, bool wasModified);

    void updateGeometry();
    void updateScrollBars();
    void ensureVisible(TextPos pos, bool centre = false);
    void restartBlink();
    void notifyCaret();
    // After the caret or selection moved: scroll to it, redraw, tell listeners.
    void caretMoved();

    int lineHeight_ = 1;
    qreal charWidth_ = 1;
    int margin_ = 3;
    QFont font_;
    QColor background_;
    QColor textColor_;
    TextDocument doc_;
    std::shared_ptr<ResultLines> running_;     // the lines so far of a run under way
    std::shared_ptr<const LineSource> shown_;  // the source of the text, before any edit
    // Once lines are appended: the source they follow.
    std::shared_ptr<const LineSource> followBase_;
    bool followed_ = false;
    bool following_ = false;
    bool atEnd_ = false;  // while following: the view shows the end of the text
    Selection sel_;
    qreal keptX_ = -1;  // column the caret keeps through Up and Down
    mutable LineLayouts layouts_;
    qreal contentWidth_ = 0;
    bool caretShown_ = true;
    QBasicTimer blink_;
    QBasicTimer dragScroll_;
    bool dragging_ = false;
    bool dragWords_ = false;
    Selection dragWord_;
    QPoint dragPoint_;
    int findProgressDelay_ = 200;
};

}  // namespace tallyrook::ui
