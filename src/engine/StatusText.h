#pragma once
// The window caption that shows the status, and the summary line of a run.

#include <array>
#include <cstdint>
#include <string>

#include "state/ProgramSettings.h"
#include "state/ViewState.h"

namespace tallyrook {

inline constexpr const char* kStatusStarting = "starting search..";
inline constexpr const char* kStatusPreparing = "prepare search request..";
inline constexpr const char* kStatusProcessing = "processing..";
inline constexpr const char* kStatusSorting = "sorting..";
inline constexpr const char* kStatusPrinting = "printing..";
inline constexpr const char* kStatusSearching = "searching..";

struct CaptionText {
    std::string WindowCaption;
    std::string AppTitle;
};

// Caption and application title for a status, given the tab's source title.
CaptionText MakeStatusCaption(const std::string& sourceTitle, const std::string& status);

// Stores the status and the caption it gives in the state and the tab.
void ChangeStatus(ViewState& state, TProgramSettings& tab, const std::string& status);

struct SummaryInput {
    int64_t LinesCounter = 0;
    std::string SourceTitle;
    uint8_t SelectedSet = 0;
    const std::array<std::string, kPresetCount>* PresetNames = nullptr;
    bool HasTerms = false;
    uint8_t SortColumn = kNoSort;
    uint8_t SortOrder = kNoSort;
    const std::array<ColumnName, kColumnCount>* ColumnNames = nullptr;
};

std::string BuildSummary(const SummaryInput& in);

}  // namespace tallyrook
