#pragma once
// The status texts of a run's stages and the summary line of a run.

#include <cstdint>
#include <string>

#include "engine/Columns.h"

namespace tallyrook {

inline constexpr const char* kStatusStarting = "starting search..";
inline constexpr const char* kStatusPreparing = "prepare search request..";
inline constexpr const char* kStatusProcessing = "processing..";
inline constexpr const char* kStatusSorting = "sorting..";
inline constexpr const char* kStatusPrinting = "printing..";
inline constexpr const char* kStatusSearching = "searching..";

struct SummaryInput {
    int64_t LinesCounter = 0;
    std::string SourceTitle;
    uint8_t SelectedSet = 0;
    std::string PresetName;  // of the selected preset; empty: none shown
    bool HasTerms = false;
    uint8_t SortColumn = kNoSort;
    SortOrder Order = SortOrder::None;
    bool NumericSort = false;
    const ColumnNameArray* ColumnNames = nullptr;
    char Separator = '\t';  // left out of the column names shown (0: none)
};

std::string BuildSummary(const SummaryInput& in);

// What a count by column adds to the summary: the column, how many distinct
// values it held, how many are shown, and that the counts of all of them add
// up to the kept lines. The column's name is shown without `separator`.
std::string CountSummary(int column, const ColumnNameArray* names, char separator, size_t values,
                         size_t shown, int64_t lines);

}  // namespace tallyrook
