#pragma once
// How a search run ended, for the window and the command line to show.

#include <cstdint>
#include <string>

#include "engine/Columns.h"

namespace tallyrook {

struct RunOutcome {
    bool Completed = false;    // false: stopped by an error or a cancel
    bool Cancelled = false;    // stopped by the cancel flag or a reader that left
    bool HadErrors = false;    // some file was skipped or the run failed
    int64_t LinesCounter = 0;  // kept lines, including those with no visible text
    int32_t MaxColumn = 0;
    std::string RequestText;
    std::string ResultText;  // the summary line
    bool HasTerms = false;
    // Column names taken from the widest kept line, when that line was not the
    // first kept line of its file.
    bool ColumnNamesChanged = false;
    ColumnNameArray ColumnNames{};
    uint64_t BytesRead = 0;
};

}  // namespace tallyrook
