#pragma once
// Turns a kept line into what is printed: only the columns the preset shows.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/Columns.h"

namespace tallyrook {

struct LineColumns {
    size_t VisibleLength = 0;  // bytes written to the output
    int32_t SeparatorCount = 0;
    std::string_view SortKey;  // the bytes of the sort column, when asked for
};

// Writes the visible text of `line` to `out`, which has room for line.size()
// bytes (the visible text is never longer than the line). Each visible column
// after column 0 brings its opening separator. sortColumn < 0: no key wanted.
LineColumns MakeVisibleText(std::string_view line, char separator, ColumnMask columns,
                            int sortColumn, char* out);

// The text of column `column` of the line, without its opening separator;
// empty when the line has fewer columns.
std::string_view ColumnText(std::string_view line, char separator, int column);

// Number of separator bytes in the line.
int32_t CountSeparators(std::string_view line, char separator);

}  // namespace tallyrook
