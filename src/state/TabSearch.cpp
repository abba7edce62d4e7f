/*
 * Carries data between the window's state and a search run. StartTabRun copies a tab's source,
 * sort and columns into a RunInput, and TabSummaryNames takes the names for the summary at the
 * same time. After the run, FinishTabRun writes the counters and column names back to the same
 * tab.
 */
#include "state/TabSearch.h"

namespace tallyrook {

// A stored value other than 0 or 1 means no sort.
SortOrder SortOrderOf(uint8_t stored) {
    switch (stored) {
        case 0:
            return SortOrder::Ascending;
        case 1:
            return SortOrder::Descending;
        default:
            return SortOrder::None;
    }
}

std::optional<RunInput> StartTabRun(ViewState& state, uint8_t tab, const std::string& searchString,
                                    const RunSettings& settings) {
    // Checked before the tab is touched, so a refused run leaves its counters as they were.
    if (state.StatusText != kStatusReady || tab >= kTabCount) return std::nullopt;
    TProgramSettings& t = state.TabStates[tab];
    t.LinesCounter = 0;
    t.MaxColumn = 0;

    RunInput in;
    in.Files = t.Files;
    in.LastFileIndex = t.LastFileIndex;
    in.SearchString = searchString;
    in.SortColumn = t.SortColumn;
    in.Order = SortOrderOf(t.SortOrder);
    in.NumericSort = t.SortNumeric;
    in.ColumnNames = t.ColumnNames;
    in.Columns = state.ColumnsOf(t);
    in.Separator = settings.Separator;
    in.CaseSensitive = settings.CaseSensitive;
    in.Cache = settings.Cache;
    in.TempDir = settings.TempDir;
    in.Threads = settings.Threads;
    in.UseIndex = true;  // the logs' indexes, as the command line reads them
    return in;
}

SummaryNames TabSummaryNames(const ViewState& state, uint8_t tab, CodePageId legacy) {
    SummaryNames names;
    if (tab >= kTabCount) return names;
    const TProgramSettings& t = state.TabStates[tab];
    names.SourceTitle = t.SourceTitle;
    // The remainder keeps the index inside PresetNames; a stored value equal to kPresetCount
    // becomes 0.
    names.SelectedSet = t.SelectedSet % kPresetCount;
    // The summary is shown as UTF-8; preset names are bytes of the legacy page.
    const std::string& name = state.PresetNames[names.SelectedSet];
    EncodeUtf32(CodePageId::Utf8, DecodeUtf32(legacy, name), names.PresetName);
    return names;
}

// Names taken from the result win over names changed during the run; with neither, the tab keeps
// its own. The sort is cleared even after a stopped run, so the next run does not repeat it
// unasked.
void FinishTabRun(ViewState& state, uint8_t tab, const RunOutcome& outcome) {
    if (tab >= kTabCount) return;
    TProgramSettings& t = state.TabStates[tab];
    t.LinesCounter = outcome.LinesCounter;
    t.MaxColumn = outcome.MaxColumn;
    // The panel names the columns after the result it shows.
    if (outcome.ResultNamesKnown)
        t.ColumnNames = outcome.ResultNames;
    else if (outcome.ColumnNamesChanged)
        t.ColumnNames = outcome.ColumnNames;
    t.SortColumn = kNoSort;
    t.SortOrder = kNoSort;
    t.SortNumeric = false;
}

}  // namespace tallyrook
