/*
 * Converts between positions in a line table and UTF-16 offsets by adding up the units of the
 * lines before. Going to an offset, whole stretches of source memory are measured in one call
 * where the source has runs, and other lines singly. Going back, the offset is reduced line by
 * line until it falls within one.
 */
#include "ui/view/TextOffsets.h"

#include <algorithm>

namespace tallyrook::ui {
namespace {

constexpr uint64_t kBreak = 2;  // CR LF

// Offset of the start of line `line`, going over whole runs of source lines
// where the source keeps them.
uint64_t OffsetOfLine(const LineTable& table, const CodePage& codePage, size_t line) {
    uint64_t offset = 0;
    const LinePieces& pieces = table.pieces();
    for (size_t p = 0; p < pieces.size() && table.pieceStart(p) < line; ++p) {
        const LinePiece& piece = pieces[p];
        // The piece that holds the target line counts only up to that line.
        const size_t count = std::min(piece.count, line - table.pieceStart(p));
        const LineSource* source = table.source();
        if (piece.from == LinePiece::From::Source && source->runAt(piece.first).count) {
            // For the lines "ab" and "c" the slice "ab\nc\n" measures 5 units, and one more for
            // each line gives 7, the same as (2 + 2) + (1 + 2).
            for (size_t a = piece.first, b = piece.first + count; a < b;) {
                const LineSource::Run run = source->runAt(a);
                const size_t end = std::min(b, run.first + run.count);
                const size_t from = run.starts[a - run.first];
                const size_t to =
                    end < run.first + run.count ? run.starts[end - run.first] : run.size;
                // The slice holds each line's '\n', one unit; the break is two.
                offset +=
                    codePage.unitsIn({run.bytes + from, to - from}) + (end - a) * (kBreak - 1);
                a = end;
            }
        } else {
            table.forEachLine(table.pieceStart(p), [&](size_t index, std::string_view text) {
                // The walk does not stop at the piece's end by itself.
                if (index >= table.pieceStart(p) + count) return false;
                offset += codePage.unitsIn(text) + kBreak;
                return true;
            });
        }
    }
    return offset;
}

}  // namespace

uint64_t OffsetOf(const LineTable& table, const CodePage& codePage, TextPos pos) {
    pos.line = std::min(pos.line, table.lineCount() - 1);
    const std::string_view text = table.line(pos.line);
    return OffsetOfLine(table, codePage, pos.line) +
           codePage.unitsIn(text.substr(0, std::min(pos.col, text.size())));
}

TextPos PosAtOffset(const LineTable& table, const CodePage& codePage, uint64_t offset) {
    TextPos pos{table.lineCount() - 1, table.line(table.lineCount() - 1).size()};
    table.forEachLine(0, [&](size_t index, std::string_view text) {
        const uint64_t units = codePage.unitsIn(text);
        if (offset <= units) {
            pos = {index, codePage.byteOffset(text, static_cast<size_t>(offset))};
            return false;
        }
        // With the lines "ab" and "c", offset 2 is {0, 2}, offset 3 falls inside the break and
        // also gives {0, 2}, and offset 4 becomes 0 on the next line, {1, 0}.
        if (offset < units + kBreak || index + 1 == table.lineCount()) {
            pos = {index, text.size()};
            return false;
        }
        offset -= units + kBreak;
        return true;
    });
    return pos;
}

}  // namespace tallyrook::ui
