#pragma once
// The state of one result tab and the preset tables that all tabs share.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Columns.h"

namespace tallyrook {

inline constexpr int kPresetCount = 8;  // presets 0..7, shown as Set1..Set8
inline constexpr int kLastPresetIndex = 7;
inline constexpr int kTabCount = 16;

inline constexpr const char* kProgramTitle = "Tallyrook v" TALLYROOK_VERSION;
inline constexpr const char* kApplicationTitle = "Tallyrook";
inline constexpr const char* kStatusReady = "ready";
inline constexpr const char* kAllRecordsText = "Getting all records:";
inline constexpr const char* kWaitingText = "Waiting for search..";

// One result tab.
struct TProgramSettings {
    std::vector<std::string> Files{std::string()};
    std::string SourceTitle;
    std::string WindowCaption = std::string(kProgramTitle) + " : " + kStatusReady;
    std::string RequestText = kAllRecordsText;
    std::string ResultText = kWaitingText;
    std::string SearchString;
    std::string AppTitle = kApplicationTitle;
    std::string TabCaption;
    std::array<ColumnName, kColumnCount> ColumnNames{};
    int64_t LinesCounter = 0;
    int32_t LastFileIndex = 0;
    int32_t MaxColumn = -1;
    uint8_t SortColumn = kNoSort;
    uint8_t SortOrder = kNoSort;
    bool SortNumeric = false;  // the pending sort compares its keys as numbers
    uint8_t SelectedSet = 0;

    bool SortPending() const { return SortColumn != kNoSort && SortOrder != kNoSort; }
};

// Name of column c up to its first zero byte; empty when the column has no name.
std::string ColumnNameText(const TProgramSettings& tab, int column);

// One row of column flags per preset; flags 32..35 are never set.
using PresetRow = std::array<uint8_t, 36>;

ColumnMask MaskOfRow(const PresetRow& row);

// Returns a record to the values that every tab has at start-up.
void CleanTab(TProgramSettings& tab);

}  // namespace tallyrook
