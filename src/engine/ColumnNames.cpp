#include "engine/ColumnNames.h"

namespace tallyrook {

DerivedColumns ColumnNamesFromLine(std::string_view line, char separator) {
    DerivedColumns out;
    const size_t len = line.size();
    auto isBoundary = [&](size_t pos) { return pos >= len || line[pos] == separator; };

    int32_t field = 0;
    for (size_t s = 0; s < len || (s == 0 && len == 0); ++s) {
        // Fields start at position 0 and at every separator; position 0 counts once.
        if (s != 0 && line[s] != separator) continue;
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
        if (len == 0) break;
    }
    out.MaxColumn = field > 0 ? field - 1 : 0;
    return out;
}

}  // namespace tallyrook
