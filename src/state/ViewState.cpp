/*
 * Rewrites every preset's name and column row in place, leaving the tabs, ShownPreset and the
 * status text alone.
 */
#include "state/ViewState.h"

namespace tallyrook {

void ResetPresets(ViewState& state) {
    for (int n = 0; n < kPresetCount; ++n) {
        state.PresetNames[n] = std::to_string(n);
        state.PresetColumns[n].fill(0);
        for (int c = 0; c < kColumnCount; ++c)
            state.PresetColumns[n][c] = 1;
    }
}

}  // namespace tallyrook
