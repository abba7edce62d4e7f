#pragma once
// The editable text of a result view: the line table plus the edit history.
// Positions are (line, byte column); the text is bytes in the view's code
// page, and a line break is '\n' here (CR LF only when saved).

#include <compare>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/view/LineTable.h"

namespace tallyrook::ui {

struct TextPos {
    size_t line = 0;
    size_t col = 0;  // byte offset in the line
    auto operator<=>(const TextPos&) const = default;
};

struct Selection {
    TextPos anchor;
    TextPos caret;
    TextPos start() const { return std::min(anchor, caret); }
    TextPos end() const { return std::max(anchor, caret); }
    bool empty() const { return anchor == caret; }
    bool operator==(const Selection&) const = default;
};

class TextDocument {
  public:
    // What an undo or redo changed: lines from firstLine on may differ, and
    // the selection to show.
    struct Change {
        size_t firstLine = 0;
        Selection selection;
    };

    void reset(std::shared_ptr<const LineSource> source);
    const LineTable& lines() const { return table_; }
    size_t lineCount() const { return table_.lineCount(); }
    std::string_view line(size_t index) const { return table_.line(index); }
    TextPos end() const;
    TextPos clamp(TextPos pos) const;

    // Replaces the text between from and to by bytes ('\n' between lines) and
    // returns the position right after the inserted bytes. Consecutive typing
    // (typing = true, nothing replaced, no line break) joins one undo step.
    TextPos replace(TextPos from, TextPos to, std::string_view bytes, const Selection& before,
                    bool typing = false);
    // Ends the current run of typing: the next key starts a new undo step.
    void closeTyping();
    // The bytes between from and to, lines joined by '\n'.
    std::string text(TextPos from, TextPos to) const;

    bool canUndo() const { return !done_.empty(); }
    bool canRedo() const { return !undone_.empty(); }
    std::optional<Change> undo();
    std::optional<Change> redo();

    bool modified() const { return done_.size() != cleanDepth_; }
    void setUnmodified() { cleanDepth_ = done_.size(); }

  private:
    struct Step {
        size_t first = 0;   // first line replaced
        LinePieces before;  // the lines it replaced
        LinePieces after;   // the lines it put there
        Selection selectionBefore;
        Selection selectionAfter;
        bool typing = false;
    };
    bool extendTyping(TextPos at, std::string_view bytes, TextPos& caret);

    LineTable table_;
    std::vector<Step> done_;
    std::vector<Step> undone_;
    size_t cleanDepth_ = 0;  // done_.size() when the text was last unmodified
};

}  // namespace tallyrook::ui
