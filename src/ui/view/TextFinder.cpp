/*
 * Searches a line table for a byte pattern in one of two ways. A pattern with line breaks is split
 * at them and compared line by line with the ends, wholes and starts of neighbouring lines. Any
 * other pattern is looked for in the rest of the starting line first, then Finder walks the
 * table's pieces from the next line on, searching blocks of source memory where the source has
 * runs and single lines elsewhere. Hits in source memory are turned back into model lines before
 * they are returned.
 */
#include "ui/view/TextFinder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tallyrook::ui {
namespace {

constexpr size_t kChunkBytes = size_t{4} << 20;  // between progress reports
constexpr size_t kChunkLines = 1 << 16;

class Finder {
  public:
    // firstLine is only the zero point for progress reports; where the scan starts is passed to
    // scanLines.
    Finder(const LineTable& table, std::string_view pattern, size_t lastLine,
           const FindProgress& progress, size_t firstLine)
        : table_(table),
          pattern_(pattern),
          lastLine_(lastLine),
          progress_(progress),
          firstLine_(firstLine) {}

    // One-line pattern: scans lines [line, lastLine_].
    std::optional<FoundText> scanLines(size_t line) {
        const LinePieces& pieces = table_.pieces();
        for (size_t p = table_.pieceAt(line); p < pieces.size() && line <= lastLine_; ++p) {
            const size_t start = table_.pieceStart(p);
            const LinePiece& piece = pieces[p];
            const size_t end = std::min(start + piece.count, lastLine_ + 1);  // model lines
            std::optional<FoundText> hit;
            // A run with a count of 0 means the source has no block to scan at that line, so the
            // piece is read line by line. The piece's first line decides for the whole piece.
            if (piece.from == LinePiece::From::Source && table_.source()->runAt(piece.first).count)
                hit = scanSource(piece.first + (line - start), piece.first + (end - start),
                                 start - piece.first);
            else
                hit = scanEach(line, end);
            if (hit) return hit;
            line = end;
        }
        return std::nullopt;
    }

  private:
    void report(size_t line) {
        if (progress_) progress_(line - firstLine_);
    }

    std::optional<FoundText> scanEach(size_t line, size_t end) {
        std::optional<FoundText> hit;
        table_.forEachLine(line, [&](size_t index, std::string_view text) {
            if (index >= end) return false;
            // Reports at the 65536th line of the walk and every 65536 lines after it, before that
            // line is searched.
            if ((index - line) % kChunkLines == kChunkLines - 1) report(index);
            const size_t col = text.find(pattern_);
            if (col == std::string_view::npos) return true;
            hit = FoundText{{index, col}, {index, col + pattern_.size()}};
            return false;
        });
        return hit;
    }

    // Source lines [a, b); shift turns a source line index into a model one.
    std::optional<FoundText> scanSource(size_t a, size_t b, size_t shift) {
        const LineSource& source = *table_.source();
        while (a < b) {
            const LineSource::Run run = source.runAt(a);
            // A run may begin before a and reach past b, so both ends are cut to the lines asked
            // for.
            const size_t runEnd = std::min(b, run.first + run.count);
            const uint32_t* starts = run.starts;
            auto lineStart = [&](size_t index) -> size_t {
                return index < run.first + run.count ? starts[index - run.first] : run.size;
            };
            size_t off = lineStart(a);
            const size_t stop = lineStart(runEnd);
            while (off < stop) {
                // Chunks end at a line end: the pattern holds no '\n', so no
                // occurrence crosses one.
                size_t chunkEnd = std::min(stop, off + kChunkBytes);
                if (chunkEnd < stop) {
                    const void* nl = std::memchr(run.bytes + chunkEnd, '\n', stop - chunkEnd);
                    chunkEnd = nl ? static_cast<const char*>(nl) - run.bytes + 1 : stop;
                }
                const void* found =
                    ::memmem(run.bytes + off, chunkEnd - off, pattern_.data(), pattern_.size());
                if (found) {
                    const size_t at = static_cast<const char*>(found) - run.bytes;
                    // The last line start not after the hit is the line that holds it. With starts
                    // 0, 5 and 9 and a hit at byte 6, upper_bound gives index 2, so local is 1 and
                    // the column is 6 - 5 = 1.
                    const size_t local =
                        std::upper_bound(starts, starts + run.count, static_cast<uint32_t>(at)) -
                        starts - 1;
                    const size_t line = run.first + local + shift;
                    const size_t col = at - starts[local];
                    return FoundText{{line, col}, {line, col + pattern_.size()}};
                }
                off = chunkEnd;
                // Counts the lines of the run that begin before off. With starts 0, 5 and 9 and
                // off at 9, looking up 8 gives 2 lines done; looking up 9 itself would also count
                // the line not yet scanned.
                const size_t reached =
                    std::upper_bound(starts, starts + run.count, static_cast<uint32_t>(off - 1)) -
                    starts;
                report(run.first + reached + shift);
            }
            a = runEnd;
        }
        return std::nullopt;
    }

    const LineTable& table_;
    std::string_view pattern_;
    size_t lastLine_;
    const FindProgress& progress_;
    size_t firstLine_;
};

// A pattern with line breaks: the end of one line, whole lines, the start of another.
std::optional<FoundText> FindAcrossLines(const LineTable& table, TextPos from,
                                         const std::vector<std::string_view>& parts,
                                         size_t lastLine, const FindProgress& progress) {
    const size_t k = parts.size();
    std::optional<FoundText> hit;
    table.forEachLine(from.line, [&](size_t index, std::string_view text) {
        if (index > lastLine || index + k > table.lineCount()) return false;
        if ((index - from.line) % kChunkLines == kChunkLines - 1 && progress)
            progress(index - from.line);
        const std::string_view head = parts.front();
        if (text.size() < head.size()) return true;
        // The first part must run up to the line break, so each line has just one column where a
        // match can start. Looking for "b\nc" in the lines "ab" and "cd" gives the start {0, 1}
        // and the end {1, 1}.
        const size_t col = text.size() - head.size();
        if ((index == from.line && col < from.col) || text.substr(col) != head) return true;
        // With k = 2 there are no whole lines between, and the loop does nothing.
        for (size_t j = 1; j + 1 < k; ++j) {
            if (table.line(index + j) != parts[j]) return true;
        }
        // Empty when the pattern ends in a line break; it then fits any line and the match ends at
        // column 0.
        const std::string_view tail = parts.back();
        if (table.line(index + k - 1).substr(0, tail.size()) != tail) return true;
        hit = FoundText{{index, col}, {index + k - 1, tail.size()}};
        return false;
    });
    return hit;
}

}  // namespace

std::optional<FoundText> FindForward(const LineTable& table, TextPos from, std::string_view pattern,
                                     size_t lastStartLine, const FindProgress& progress) {
    if (pattern.empty() || from.line >= table.lineCount()) return std::nullopt;
    lastStartLine = std::min(lastStartLine, table.lineCount() - 1);
    if (from.line > lastStartLine) return std::nullopt;

    if (pattern.find('\n') != std::string_view::npos) {
        std::vector<std::string_view> parts;
        size_t pos = 0;
        for (size_t nl; (nl = pattern.find('\n', pos)) != std::string_view::npos; pos = nl + 1)
            parts.push_back(pattern.substr(pos, nl - pos));
        // Whatever follows the last break is added even when empty, so there are at least two
        // parts.
        parts.push_back(pattern.substr(pos));
        return FindAcrossLines(table, from, parts, lastStartLine, progress);
    }

    // Searched apart from the rest because from.col applies to this line alone; Finder takes lines
    // from column 0.
    const std::string_view first = table.line(from.line);
    if (from.col <= first.size()) {
        const size_t col = first.find(pattern, from.col);
        if (col != std::string_view::npos)
            return FoundText{{from.line, col}, {from.line, col + pattern.size()}};
    }
    if (from.line == lastStartLine) return std::nullopt;
    return Finder(table, pattern, lastStartLine, progress, from.line).scanLines(from.line + 1);
}

}  // namespace tallyrook::ui
