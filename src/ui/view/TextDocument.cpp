/*
 * Applies edits to a line table and records them as steps that undo and redo play back. A recorded
 * edit swaps whole lines, so its step keeps the pieces from before and after, and undoing is the
 * same table operation with the two exchanged. Steps move between the stacks done_ and undone_,
 * and the depth of done_ is compared with cleanDepth_ to tell whether the text is modified. A run
 * of typing grows the last step instead of adding new ones.
 */
#include "ui/view/TextDocument.h"

#include <algorithm>
#include <limits>

namespace tallyrook::ui {

void TextDocument::reset(std::shared_ptr<const LineSource> source) {
    table_.reset(std::move(source));
    done_.clear();
    undone_.clear();
    cleanDepth_ = 0;
}

TextPos TextDocument::end() const {
    const size_t last = table_.lineCount() - 1;
    return {last, table_.line(last).size()};
}

TextPos TextDocument::clamp(TextPos pos) const {
    if (pos.line >= table_.lineCount()) return end();
    if (pos.col > 0) pos.col = std::min(pos.col, table_.line(pos.line).size());
    return pos;
}

// With "a" typed at {0, 0} the caret is at {0, 1}; a "b" typed there grows the same step, so one
// undo takes back both. A step at the clean depth must not grow: the depth would stay equal and
// modified() would miss the change.
bool TextDocument::extendTyping(TextPos at, std::string_view bytes, TextPos& caret) {
    // The line the typing made belongs to the last step alone, so it can grow
    // in place instead of being stored anew for every key.
    if (done_.empty() || !undone_.empty() || done_.size() == cleanDepth_) return false;
    Step& last = done_.back();
    if (!last.typing || last.selectionAfter.caret != at || !last.selectionAfter.empty() ||
        last.first != at.line || last.after.size() != 1 || last.after[0].count != 1 ||
        last.after[0].from != LinePiece::From::Store)
        return false;
    if (!table_.insertInPlace(at.line, at.col, bytes)) return false;
    caret = {at.line, at.col + bytes.size()};
    last.selectionAfter = {caret, caret};
    return true;
}

TextPos TextDocument::replace(TextPos from, TextPos to, std::string_view bytes,
                              const Selection& before, bool typing) {
    from = clamp(from);
    to = clamp(to);
    if (to < from) std::swap(from, to);
    const bool joinable = typing && from == to && bytes.find('\n') == std::string_view::npos;
    TextPos caret;
    if (joinable && extendTyping(from, bytes, caret)) return caret;

    std::vector<std::string> lines;
    // Replacing columns 1 to 3 of "abcd" by "x\ny" gives the lines "ax" and "yd" with the caret at
    // {1, 1}: the kept head opens the first line, the kept tail closes the last.
    std::string current(table_.line(from.line).substr(0, from.col));
    size_t pos = 0;
    for (;;) {
        const size_t nl = bytes.find('\n', pos);
        if (nl == std::string_view::npos) break;
        current.append(bytes.substr(pos, nl - pos));
        lines.push_back(std::move(current));
        current.clear();
        pos = nl + 1;
    }
    current.append(bytes.substr(pos));
    // Taken before the tail is appended, so that it marks the end of the inserted bytes.
    caret = {from.line + lines.size(), current.size()};
    current.append(table_.line(to.line).substr(to.col));
    lines.push_back(std::move(current));

    const size_t inserted = lines.size();
    Step step;
    step.first = from.line;
    step.before = table_.replace(from.line, to.line - from.line + 1, std::move(lines));
    step.after = table_.slice(from.line, inserted);
    step.selectionBefore = before;
    step.selectionAfter = {caret, caret};
    step.typing = joinable;
    // A step undone past the unmodified state can no longer be reached.
    if (cleanDepth_ > done_.size()) cleanDepth_ = std::numeric_limits<size_t>::max();
    // These steps were recorded against the text as it was before this edit.
    undone_.clear();
    done_.push_back(std::move(step));
    return caret;
}

void TextDocument::closeTyping() {
    if (!done_.empty()) done_.back().typing = false;
}

std::string TextDocument::text(TextPos from, TextPos to) const {
    from = clamp(from);
    to = clamp(to);
    if (to < from) std::swap(from, to);
    std::string out;
    table_.forEachLine(from.line, [&](size_t index, std::string_view text) {
        const size_t b = index == from.line ? from.col : 0;
        const size_t e = index == to.line ? to.col : text.size();
        out.append(text.substr(b, e - b));
        if (index == to.line) return false;
        out.push_back('\n');
        return true;
    });
    return out;
}

std::optional<TextDocument::Change> TextDocument::undo() {
    if (done_.empty()) return std::nullopt;
    Step step = std::move(done_.back());
    done_.pop_back();
    // Takes out as many lines as the step put in, which may differ from the number it puts back.
    table_.replace(step.first, LineTable::LineCount(step.after), step.before);
    Change change{step.first, step.selectionBefore};
    undone_.push_back(std::move(step));
    return change;
}

std::optional<TextDocument::Change> TextDocument::redo() {
    if (undone_.empty()) return std::nullopt;
    Step step = std::move(undone_.back());
    undone_.pop_back();
    table_.replace(step.first, LineTable::LineCount(step.before), step.after);
    Change change{step.first, step.selectionAfter};
    done_.push_back(std::move(step));
    return change;
}

}  // namespace tallyrook::ui
