#pragma once
// What assistive technology sees of a result view: an editable multi-line
// text whose text is the lines on screen (a result may hold millions of
// lines; the screen is what a reader can follow). Offsets count UTF-16 units
// of those lines joined by '\n'.

#include <QAccessibleTextInterface>
#include <QAccessibleWidget>

#include <cstddef>
#include <utility>

#include "ui/view/TextDocument.h"

namespace tallyrook::ui {

class ResultView;

class ResultViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit ResultViewAccessible(ResultView* view);

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // Offset of pos in the text on screen, clamped to it.
    static int OffsetOf(const ResultView* view, TextPos pos);

  private:
    ResultView* view() const;
    int offsetOf(TextPos pos) const { return OffsetOf(view(), pos); }
    static std::pair<size_t, size_t> Lines(const ResultView* view);  // [first, end) on screen
    QString screenText() const;
    TextPos posOf(int offset) const;
};

void InstallResultViewAccessible();

}  // namespace tallyrook::ui
