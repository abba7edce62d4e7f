#pragma once
// Everything the main window owns about tabs and presets, without any window.

#include <array>
#include <string>

#include "state/ProgramSettings.h"

namespace tallyrook {

struct ViewState {
    std::array<TProgramSettings, kTabCount> TabStates{};
    uint8_t CurrentTab = 0;
    std::array<std::string, kPresetCount> PresetNames{};
    std::array<PresetRow, kPresetCount> PresetColumns{};
    int32_t ShownPreset = 0;
    std::string StatusText;

    TProgramSettings& ActiveState() { return TabStates[CurrentTab % kTabCount]; }
    const TProgramSettings& ActiveState() const { return TabStates[CurrentTab % kTabCount]; }

    // Column flags of the preset that the given tab uses.
    ColumnMask ColumnsOf(const TProgramSettings& tab) const {
        return MaskOfRow(PresetColumns[tab.SelectedSet % kPresetCount]);
    }
};

// Presets named "0".."7" with every column shown: the values a first start uses.
void ResetPresets(ViewState& state);

}  // namespace tallyrook
