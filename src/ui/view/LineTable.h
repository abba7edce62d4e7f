#pragma once
// The lines of a result view as a table of pieces: runs of unedited lines of
// the source and runs of lines in a store of edited lines. An edit replaces a
// range of lines by new ones, so loading costs nothing per line and an edit
// costs in proportion to the lines it touches (plus a pass over the pieces,
// of which there are as many as separate places edited).
//
// The table always holds at least one line. A source of n lines is shown as
// n + 1 lines, the last one empty: the text of the result ends with a line
// break, and the caret can stand after it.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/view/LineSource.h"

namespace tallyrook::ui {

struct LinePiece {
    enum class From : unsigned char { Source, Store };
    From from = From::Store;
    size_t first = 0;  // line index in the source or in the store
    size_t count = 0;
    bool operator==(const LinePiece&) const = default;
};
using LinePieces = std::vector<LinePiece>;

class LineTable {
  public:
    LineTable();

    // Shows the source's lines and the empty last line; forgets all edits.
    void reset(std::shared_ptr<const LineSource> source);
    const LineSource* source() const { return source_.get(); }
    void releaseSourcePages() const {
        if (source_) source_->releasePages();
    }

    size_t lineCount() const { return count_; }
    std::string_view line(size_t index) const;
    // Byte length of the longest line, as far as known without reading every
    // line: exact for the source, and it grows with edits but never shrinks.
    size_t longestLine() const { return longest_; }
    // Only the source's lines and the empty last line, in order.
    bool pristine() const;

    // Replaces count lines from first by the given lines, which are stored.
    // Returns the pieces that held the removed lines.
    LinePieces replace(size_t first, size_t count, std::vector<std::string> lines);
    // Replaces count lines from first by lines already stored (undo and redo).
    LinePieces replace(size_t first, size_t count, const LinePieces& pieces);
    // The pieces that hold count lines from first.
    LinePieces slice(size_t first, size_t count) const;

    // Inserts bytes into line index in place when it is a stored line; false
    // for a source line. Only for a line that nothing else refers to (the
    // typing that made it is still going on).
    bool insertInPlace(size_t index, size_t col, std::string_view bytes);

    const LinePieces& pieces() const { return pieces_; }
    size_t pieceStart(size_t piece) const { return starts_[piece]; }
    size_t pieceAt(size_t line) const;  // index of the piece that holds line

    // fn(line, text) for lines first, first + 1, ... while it returns true.
    template <typename Fn>
    void forEachLine(size_t first, Fn&& fn) const;

    static size_t LineCount(const LinePieces& pieces);

  private:
    size_t splitAt(size_t line);  // makes a piece start at line; returns its index
    void mergeAndCount(size_t from);
    std::string_view pieceLine(const LinePiece& piece, size_t offset) const;

    std::shared_ptr<const LineSource> source_;
    std::deque<std::string> store_;  // store_[0] is the empty last line; a deque keeps views stable
    LinePieces pieces_;
    std::vector<size_t> starts_;  // first line of each piece
    size_t count_ = 0;
    size_t longest_ = 0;
};

template <typename Fn>
void LineTable::forEachLine(size_t first, Fn&& fn) const {
    if (first >= count_) return;
    for (size_t p = pieceAt(first); p < pieces_.size(); ++p) {
        const LinePiece& piece = pieces_[p];
        for (size_t i = first - starts_[p]; i < piece.count; ++i) {
            if (!fn(starts_[p] + i, pieceLine(piece, i))) return;
        }
        first = starts_[p] + piece.count;
    }
}

}  // namespace tallyrook::ui
