#include "engine/ColumnNames.h"

#include "engine/ColumnSplit.h"

namespace tallyrook {

DerivedColumns ColumnNamesFromLine(std::string_view line, char separator) {
    DerivedColumns out;
    const size_t len = line.size();
    auto isBoundary = [&](size_t pos) { return pos >= len || line[pos] == separator; };

    int32_t field = 0;
    ColumnSplitter split(line, separator);
    std::string_view column;
    while (split.Next(column)) {
        // A name is taken from the column's first bytes: up to five of them
        // when no boundary comes sooner, and never past a colon.
        const size_t s = column.data() - line.data();
        // Position 0 starts one field, separator or not.
        if (s == 0 && split.Index() > 0) continue;
        size_t e = 5;
        for (size_t k = 1; k <= 4; ++k) {
            if (isBoundary(s + k)) {
                e = k;
                break;
            }
        }
        if (field <= 30) {
            ColumnName& name = out.Names[field];
            size_t used = 0;
            for (size_t pos = (s == 0 ? 0 : s + 1); pos <= s + e && pos < len; ++pos) {
                if (line[pos] == ':') break;
                name[used++] = line[pos];
            }
        }
        ++field;
    }
    out.MaxColumn = field > 0 ? field - 1 : 0;
    return out;
}

}  // namespace tallyrook
