/*
 * Copies one tab's inputs and the run settings into a RunInput, and later writes the run's outcome
 * back into that tab. Neither function changes StatusText, though a start is refused unless it
 * equals kStatusReady.
 */
#include "engine/TabSearch.h"

namespace tallyrook {

std::optional<RunInput> StartTabRun(ViewState& state, uint8_t tab, const std::string& searchString,
                                    const RunSettings& settings) {
    // A refused start leaves the tab's counters untouched.
    if (state.StatusText != kStatusReady || tab >= kTabCount) return std::nullopt;
    TProgramSettings& t = state.TabStates[tab];
    t.LinesCounter = 0;
    t.MaxColumn = 0;

    RunInput in;
    in.Files = t.Files;
    in.LastFileIndex = t.LastFileIndex;
    in.SearchString = searchString;
    in.SourceTitle = t.SourceTitle;
    // Wraps an out-of-range set: kPresetCount itself becomes 0.
    in.SelectedSet = t.SelectedSet % kPresetCount;
    in.SortColumn = t.SortColumn;
    in.SortOrder = t.SortOrder;
    in.ColumnNames = t.ColumnNames;
    in.PresetNames = state.PresetNames;
    in.Columns = state.ColumnsOf(t);
    in.Separator = settings.Separator;
    in.CaseSensitive = settings.CaseSensitive;
    in.Cache = settings.CacheType;
    in.UseNotepad = settings.UseNotepad;
    in.TempDir = settings.TempDir;
    in.Threads = settings.Threads;
    return in;
}

void FinishTabRun(ViewState& state, uint8_t tab, const RunOutcome& outcome) {
    if (tab >= kTabCount) return;
    TProgramSettings& t = state.TabStates[tab];
    // An empty outcome text keeps the tab's earlier request.
    t.RequestText = outcome.RequestText.empty() ? t.RequestText : outcome.RequestText;
    t.LinesCounter = outcome.LinesCounter;
    t.MaxColumn = outcome.MaxColumn;
    if (outcome.ColumnNamesChanged) t.ColumnNames = outcome.ColumnNames;
    // An incomplete run keeps the previous result text, though the counters above are already
    // overwritten.
    if (outcome.Completed) t.ResultText = outcome.ResultText;
    // A sort request serves one run, completed or not.
    t.SortColumn = kNoSort;
    t.SortOrder = kNoSort;
}

}  // namespace tallyrook
