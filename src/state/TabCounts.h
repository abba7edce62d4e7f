#pragma once
// Counts by column of a tab's result: the values one column holds among the
// lines the tab's search keeps, most frequent first, for the window's counts
// view. The search runs again over the tab's source with the column's text
// as each kept line (RunInput::CountColumn); memory grows with the distinct
// values, not with the lines.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/SearchRun.h"

namespace tallyrook {

struct TabCounts {
    struct Value {
        std::string Text;  // UTF-8; empty for lines without the column
        int64_t Count = 0;
    };
    std::vector<Value> Values;  // most frequent first, equal counts in order of first appearance
    size_t Distinct = 0;        // values in all, also those past `top`
    int64_t Lines = 0;          // kept lines counted
    bool Completed = false;     // false: cancelled or failed (Problems say why)
    std::vector<std::string> Problems;
};

// Counts the values of `column` among the lines `input` keeps (its files,
// search string in UTF-8, separator, case), each file searched in its own
// code page as the window's runs are (`legacy`: the page of logs that are not
// UTF-8) and the values turned into UTF-8. `input`'s sort, columns and
// counting settings are not used. At most `top` values are listed.
TabCounts CountOnTab(RunInput input, int column, CodePageId legacy, size_t top);

}  // namespace tallyrook
