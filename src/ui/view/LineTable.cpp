/*
 * Finds and edits lines through two parallel vectors: pieces_, the runs in display order, and
 * starts_, the line where each run begins. A lookup searches starts_ for the piece, then reads the
 * source or store_. An edit splits pieces at both ends of its range, swaps the pieces between, and
 * ends in mergeAndCount, which joins neighbours and brings starts_ and count_ up to date. Between
 * the swap and that call starts_ is stale, so pieceAt must not be used there.
 */
#include "ui/view/LineTable.h"

#include <algorithm>
#include <cassert>

namespace tallyrook::ui {

LineTable::LineTable() {
    reset(nullptr);
}

void LineTable::reset(std::shared_ptr<const LineSource> source) {
    source_ = std::move(source);
    store_.clear();
    store_.emplace_back();
    pieces_.clear();
    const size_t n = source_ ? source_->lineCount() : 0;
    // No piece may have a count of zero: it would share its start with the next one, and starts_
    // would no longer tell them apart.
    if (n > 0) pieces_.push_back({LinePiece::From::Source, 0, n});
    pieces_.push_back({LinePiece::From::Store, 0, 1});
    longest_ = source_ ? source_->longestLine() : 0;
    mergeAndCount(0);
}

bool LineTable::pristine() const {
    const size_t n = source_ ? source_->lineCount() : 0;
    const LinePiece last{LinePiece::From::Store, 0, 1};
    // Comparing the shape is enough, as mergeAndCount leaves no neighbours that could be one
    // piece.
    if (n == 0) return pieces_.size() == 1 && pieces_[0] == last;
    return pieces_.size() == 2 && pieces_[0] == LinePiece{LinePiece::From::Source, 0, n} &&
           pieces_[1] == last;
}

size_t LineTable::pieceAt(size_t line) const {
    assert(line < count_);
    return std::upper_bound(starts_.begin(), starts_.end(), line) - starts_.begin() - 1;
}

std::string_view LineTable::pieceLine(const LinePiece& piece, size_t offset) const {
    const size_t at = piece.first + offset;
    return piece.from == LinePiece::From::Source ? source_->line(at) : std::string_view(store_[at]);
}

std::string_view LineTable::line(size_t index) const {
    if (index >= count_) return {};
    const size_t p = pieceAt(index);
    return pieceLine(pieces_[p], index - starts_[p]);
}

bool LineTable::insertInPlace(size_t index, size_t col, std::string_view bytes) {
    if (index >= count_) return false;
    const size_t p = pieceAt(index);
    const LinePiece& piece = pieces_[p];
    if (piece.from != LinePiece::From::Store) return false;
    std::string& text = store_[piece.first + index - starts_[p]];
    if (col > text.size()) return false;
    // Pieces and starts stay as they are, so bytes must hold no line break; it would not make a
    // new line here.
    text.insert(col, bytes);
    longest_ = std::max(longest_, text.size());
    return true;
}

size_t LineTable::LineCount(const LinePieces& pieces) {
    size_t n = 0;
    for (const LinePiece& p : pieces)
        n += p.count;
    return n;
}

size_t LineTable::splitAt(size_t line) {
    if (line >= count_) return pieces_.size();
    const size_t p = pieceAt(line);
    const size_t offset = line - starts_[p];
    if (offset == 0) return p;
    LinePiece tail = pieces_[p];
    tail.first += offset;
    tail.count -= offset;
    pieces_[p].count = offset;
    pieces_.insert(pieces_.begin() + static_cast<ptrdiff_t>(p) + 1, tail);
    starts_.insert(starts_.begin() + static_cast<ptrdiff_t>(p) + 1, line);
    return p + 1;
}

LinePieces LineTable::slice(size_t first, size_t count) const {
    LinePieces out;
    if (count == 0) return out;
    for (size_t p = pieceAt(first); p < pieces_.size() && count > 0; ++p) {
        LinePiece piece = pieces_[p];
        const size_t skip = first > starts_[p] ? first - starts_[p] : 0;
        piece.first += skip;
        piece.count = std::min(piece.count - skip, count);
        count -= piece.count;
        out.push_back(piece);
    }
    return out;
}

LinePieces LineTable::replace(size_t first, size_t count, std::vector<std::string> lines) {
    LinePieces added;
    // Made before the lines are stored, while store_.size() is still the index the first of them
    // will get.
    if (!lines.empty()) added.push_back({LinePiece::From::Store, store_.size(), lines.size()});
    for (std::string& text : lines) {
        longest_ = std::max(longest_, text.size());
        store_.push_back(std::move(text));
    }
    return replace(first, count, added);
}

LinePieces LineTable::replace(size_t first, size_t count, const LinePieces& pieces) {
    assert(first + count <= count_);
    const size_t begin = splitAt(first);
    // This split inserts only behind begin, so begin stays valid.
    const size_t end = splitAt(first + count);
    LinePieces removed(pieces_.begin() + static_cast<ptrdiff_t>(begin),
                       pieces_.begin() + static_cast<ptrdiff_t>(end));
    pieces_.erase(pieces_.begin() + static_cast<ptrdiff_t>(begin),
                  pieces_.begin() + static_cast<ptrdiff_t>(end));
    LinePieces kept;
    for (const LinePiece& p : pieces) {
        if (p.count == 0) continue;
        kept.push_back(p);
        if (p.from == LinePiece::From::Store) {
            for (size_t i = 0; i < p.count; ++i)
                longest_ = std::max(longest_, store_[p.first + i].size());
        }
    }
    pieces_.insert(pieces_.begin() + static_cast<ptrdiff_t>(begin), kept.begin(), kept.end());
    if (pieces_.empty()) pieces_.push_back({LinePiece::From::Store, 0, 1});  // never no line
    mergeAndCount(begin > 0 ? begin - 1 : 0);
    return removed;
}

void LineTable::mergeAndCount(size_t from) {
    // Neighbours that continue one another become one piece again, so that
    // undoing every edit leaves the table as it was loaded.
    size_t out = from;
    for (size_t p = from; p < pieces_.size(); ++p) {
        const LinePiece cur = pieces_[p];
        if (out > 0) {
            LinePiece& prev = pieces_[out - 1];
            // Putting {Source, 4, 1} back between {0, 4} and {5, 5} joins twice, 0 + 4 = 4 and 0 +
            // 5 = 5, into one run of 10 lines.
            if (prev.from == cur.from && prev.first + prev.count == cur.first) {
                prev.count += cur.count;
                continue;
            }
        }
        pieces_[out++] = cur;
    }
    pieces_.resize(out);
    starts_.resize(out);
    // Pieces before from - 1 and their starts are untouched.
    const size_t base = from > 0 ? from - 1 : 0;
    size_t line = base > 0 ? starts_[base] : 0;
    for (size_t p = base; p < pieces_.size(); ++p) {
        starts_[p] = line;
        line += pieces_[p].count;
    }
    count_ = line;
}

}  // namespace tallyrook::ui
