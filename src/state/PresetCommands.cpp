/*
 * Edits the current tab's preset choice, column flags and sort request, and tracks in the button
 * state whether the view has changed since the last press. SelectSet leaves SelectedSet and
 * ShownPreset unequal; until FinishRefresh makes them equal again, SwitchColumn stores nothing.
 */
#include "state/PresetCommands.h"

#include "base/Ascii.h"

namespace tallyrook {

bool SelectSet(ViewState& state, ShowButtonState& button, int k) {
    TProgramSettings& active = state.ActiveState();
    // The range is tested before the cast to uint8_t, which would turn 256 into preset 0.
    if (k < 0 || k > kLastPresetIndex || k == active.SelectedSet) return false;
    // Taken before SelectedSet changes: the old index is what marks the refresh as under way.
    state.ShownPreset = active.SelectedSet;
    active.SelectedSet = static_cast<uint8_t>(k);
    button.Apply = true;
    return true;
}

void SwitchColumn(ViewState& state, ShowButtonState& button, int c, bool checked) {
    const TProgramSettings& active = state.ActiveState();
    if (active.SelectedSet != state.ShownPreset) return;
    if (c < 0 || c >= kColumnCount || active.SelectedSet > kLastPresetIndex) return;
    state.PresetColumns[active.SelectedSet][c] = checked ? 1 : 0;
    button.Apply = true;
}

bool SortByColumn(ViewState& state, uint8_t c, uint8_t order, bool numeric) {
    TProgramSettings& active = state.ActiveState();
    active.SortColumn = c;
    active.SortOrder = order;
    active.SortNumeric = numeric;
    return !active.SourceTitle.empty();
}

bool PressShowButton(ShowButtonState& button) {
    const bool wasApply = button.Apply;
    button.Apply = false;
    return wasApply;
}

void SetPresetName(ViewState& state, std::string_view text, int index, bool utf8) {
    if (text.empty() || index < 0 || index > kLastPresetIndex) return;
    size_t end = 0;
    // Counts characters while end counts bytes: three two-byte letters followed by "12" stop at
    // end 7, after the "1".
    for (size_t characters = 0; end < text.size() && characters < kPresetNameLength; ++characters) {
        ++end;
        // A UTF-8 character runs on over its continuation bytes 10xxxxxx.
        while (utf8 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    std::string name(text.substr(0, end));
    for (char& c : name)
        c = AsciiUpper(c);
    state.PresetNames[index] = std::move(name);
}

void FinishRefresh(ViewState& state) {
    state.ShownPreset = state.ActiveState().SelectedSet;
}

}  // namespace tallyrook
