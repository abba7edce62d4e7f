#pragma once
// The values the options of tallyrook-search take: numbers, columns, column
// lists and sort keys, each read strictly, with the message a bad one gets.

#include <optional>
#include <string>

#include "state/ProgramSettings.h"

namespace tallyrook::cli {

// A whole decimal int, nothing before or after it.
bool ParseInt(const std::string& text, int& value);

// A column number from 0 to 31.
bool ParseColumn(const std::string& text, int& column, std::string& error);

// "0,2,5-7" → columns 0, 2, 5, 6 and 7. Columns must lie in 0..31.
bool ParseColumnList(const std::string& text, ColumnMask& mask, std::string& error);

// A thread count from 1 to 256, from --threads or (origin set) from the
// variable of the environment that `origin` names.
bool ParseThreads(const std::string& text, const char* origin, unsigned& threads,
                  std::string& error);

// The value of --sort: COL, then :asc or :desc and :num in any order, each
// at most once.
struct SortKey {
    uint8_t Column = 0;
    SortOrder Order = SortOrder::Ascending;
    bool Numeric = false;
};
bool ParseSort(const std::string& value, SortKey& key, std::string& error);

}  // namespace tallyrook::cli
