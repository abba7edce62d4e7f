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
    uint8_t SortColumn = kNoSortColumn;
    SortOrder Order = SortOrder::None;
    const ColumnNameArray* ColumnNames = nullptr;
};

std::string BuildSummary(const SummaryInput& in);

}  // namespace tallyrook
