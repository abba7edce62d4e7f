#include "engine/VisibleText.h"

#include <cstring>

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

LineColumns MakeVisibleText(std::string_view line, char separator, ColumnMask columns,
                            int sortColumn, char* out) {
    LineColumns result;
    const char* p = line.data();
    const char* end = p + line.size();

    if (columns == kAllColumns && sortColumn < 0) {
        const int32_t seps = CountSeparators(line, separator);
        result.SeparatorCount = seps;
        if (seps < kColumnCount) {
            std::memcpy(out, p, line.size());
            result.VisibleLength = line.size();
            return result;
        }
    }

    // Column by column; a column starts at its opening separator (column 0 at the line start).
    size_t written = 0;
    int column = 0;
    const char* colStart = p;
    while (true) {
        const char* sep = static_cast<const char*>(
            std::memchr(colStart + (column ? 1 : 0), separator, end - colStart - (column ? 1 : 0)));
        const char* colEnd = sep ? sep : end;
        if (column < kColumnCount && (columns >> column) & 1u) {
            std::memcpy(out + written, colStart, colEnd - colStart);
            written += colEnd - colStart;
        }
        if (column == sortColumn) {
            const char* keyStart = column ? colStart + 1 : colStart;
            result.SortKey = std::string_view(keyStart, colEnd - keyStart);
        }
        if (!sep) break;
        ++column;
        colStart = sep;
        if (column >= kColumnCount && column > sortColumn) {
            // Nothing more can be shown or keyed: just count what is left.
            column += CountSeparators(std::string_view(sep + 1, end - sep - 1), separator);
            break;
        }
    }
    result.SeparatorCount = column;
    result.VisibleLength = written;
    return result;
}

}  // namespace tallyrook
