#pragma once
// The commands of the column panel: choose the current tab's preset, show or
// hide a column of it, and sort by a column. They work on the view state alone;
// the window wires its buttons to them and refreshes its controls as they say.

#include <cstdint>
#include <string_view>

#include "state/ViewState.h"

namespace tallyrook {

inline constexpr const char* kShowCaption = "Show";
inline constexpr const char* kApplyCaption = "Apply";

// The Show button belongs to the window, not to a tab. Its caption reads "Apply"
// while the view (the preset or its shown columns) has changed since the result
// was printed; pressing it then re-runs the same request with the new view.
struct ShowButtonState {
    bool Apply = false;

    const char* Caption() const { return Apply ? kApplyCaption : kShowCaption; }
};

// Makes preset k (0..7) the current tab's and marks "Apply". Returns true when it
// switched: the window then refreshes its controls, which ends with FinishRefresh.
// The same preset again, or a k outside 0..7, changes nothing and returns false.
// During that refresh ShownPreset still names the previous preset, so the check
// boxes that the refresh turns are not written into the new preset.
bool SelectSet(ViewState& state, ShowButtonState& button, int k);

// Column c's check box now reads `checked`, by a click or by a refresh. Stores
// the flag in the current tab's preset and marks "Apply", unless a refresh for
// another preset is under way (ShownPreset differs from the tab's preset).
void SwitchColumn(ViewState& state, ShowButtonState& button, int c, bool checked);

// Requests a sort of the current tab by column c, order 0 ascending or 1
// descending; `numeric` compares the column's values as numbers (numbers by
// value, then the rest by bytes). Returns true when the tab has a source: the window then runs the
// search at once, which sorts and clears the request. Without a source the
// request stays pending for the first run after one is opened.
bool SortByColumn(ViewState& state, uint8_t c, uint8_t order, bool numeric = false);

// The Show button was pressed. Returns true when its caption was "Apply": it
// reads "Show" again and the window refreshes its controls (ending with
// FinishRefresh) before it runs the search.
bool PressShowButton(ShowButtonState& button);

// Preset names are shown on narrow buttons: a name is stored as its first
// kPresetNameLength characters with a..z turned into A..Z (other letters,
// Cyrillic included, stay as they are). In UTF-8 (utf8 true) a character is
// one whole sequence, so a name is never cut inside one; in a single-byte code
// page it is one byte. An empty text changes nothing: the preset keeps its name.
inline constexpr size_t kPresetNameLength = 4;
void SetPresetName(ViewState& state, std::string_view text, int index, bool utf8);

// The last step of every refresh of the state-bound controls: the check boxes
// now show the current tab's preset.
void FinishRefresh(ViewState& state);

}  // namespace tallyrook
