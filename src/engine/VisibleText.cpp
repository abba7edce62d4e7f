#include "engine/VisibleText.h"

#include <cstring>

#include "engine/ColumnSplit.h"

namespace tallyrook {

__attribute__((target_clones("avx2", "default"))) int32_t CountSeparators(std::string_view line,
                                                                          char separator) {
    // A plain loop the compiler turns into vector code; lines are at most 4096 bytes.
    int32_t count = 0;
    const char* p = line.data();
    for (size_t i = 0; i < line.size(); ++i)
        count += p[i] == separator;
    return count;
}

std::string_view ColumnText(std::string_view line, char separator, int column) {
    ColumnSplitter split(line, separator);
    std::string_view col;
    while (split.Next(col))
        if (split.Index() == column) return ColumnSplitter::Text(col, column);
    return {};
}

LineColumns MakeVisibleText(std::string_view line, char separator, ColumnMask columns,
                            int sortColumn, char* out) {
    LineColumns result;
    if (columns == kAllColumns && sortColumn < 0) {
        const int32_t seps = CountSeparators(line, separator);
        result.SeparatorCount = seps;
        if (seps < kColumnCount) {
            std::memcpy(out, line.data(), line.size());
            result.VisibleLength = line.size();
            return result;
        }
    }

    // Column by column; a column starts at its opening separator (column 0 at the line start).
    size_t written = 0;
    ColumnSplitter split(line, separator);
    std::string_view col;
    int column = 0;
    while (split.Next(col)) {
        column = split.Index();
        if (column < kColumnCount && (columns >> column) & 1u) {
            std::memcpy(out + written, col.data(), col.size());
            written += col.size();
        }
        if (column == sortColumn) result.SortKey = ColumnSplitter::Text(col, column);
        if (column + 1 >= kColumnCount && column + 1 > sortColumn) {
            // Nothing more can be shown or keyed: just count what is left.
            column += CountSeparators(split.Rest(), separator);
            break;
        }
    }
    result.SeparatorCount = column;
    result.VisibleLength = written;
    return result;
}

}  // namespace tallyrook
