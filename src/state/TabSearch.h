#pragma once
// A search run on one result tab: what it takes from the window's state when
// it starts, and what it writes back when it ends. The run itself may go on a
// worker thread in between; it stays bound to the tab it started on.

#include <optional>
#include <string>

#include "engine/SearchRun.h"
#include "state/RunText.h"
#include "state/ViewState.h"

namespace tallyrook {

// The window's settings that shape a run.
struct RunSettings {
    char Separator = '\t';
    bool CaseSensitive = true;
    CacheType Cache = CacheType::Disk;
    std::string TempDir;
    unsigned Threads = 0;
    // The page of logs that are not UTF-8, and of the preset names.
    CodePageId LegacyPage = CodePageId::Windows1251;
};

// The snapshot for a run of `searchString` on tab `tab`, or nothing when the
// run is refused: another run is under way (the status is not "ready").
// Resets the tab's counters as the run starts.
std::optional<RunInput> StartTabRun(ViewState& state, uint8_t tab, const std::string& searchString,
                                    const RunSettings& settings);

// What the summary of a run on tab `tab` names, taken with its snapshot: the
// tab's source and preset, the preset's name turned from `legacy` into UTF-8.
SummaryNames TabSummaryNames(const ViewState& state, uint8_t tab, CodePageId legacy);

// Writes a finished (or stopped) run's figures back into its tab; its request
// and summary texts reached the tab through the view (TabDisplay). The sort
// request is used up either way.
void FinishTabRun(ViewState& state, uint8_t tab, const RunOutcome& outcome);

// A tab record's sort order as the engine takes it.
SortOrder SortOrderOf(uint8_t stored);

}  // namespace tallyrook
