// A run bound to its tab: refused while another runs, counters and texts
// written back to the tab it started on, sort request used up.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "state/StatusCaption.h"
#include "state/TabRun.h"
#include "state/TabSearch.h"

namespace tallyrook {
namespace {

using test::RecordingHost;
using test::TempFolder;

TEST(TabSearchTest, RefusedUnlessReady) {
    ViewState state;
    state.StatusText = "printing..";
    EXPECT_FALSE(StartTabRun(state, 0, "x", RunSettings{}).has_value());
    state.StatusText = "ready";
    EXPECT_TRUE(StartTabRun(state, 0, "x", RunSettings{}).has_value());
}

TEST(TabSearchTest, SnapshotAndWriteBackStayWithTheTab) {
    TempFolder dir;
    ViewState state;
    ResetPresets(state);
    state.StatusText = "ready";
    state.PresetColumns[2].fill(0);
    state.PresetColumns[2][1] = 1;
    TProgramSettings& tab = state.TabStates[5];
    tab.Files = {dir.Write("a.log", "x\tb\ny\ta\n")};
    tab.LastFileIndex = 0;
    tab.SourceTitle = "a.log";
    tab.SelectedSet = 2;
    tab.SortColumn = 1;
    tab.SortOrder = 0;
    tab.LinesCounter = 99;

    RunSettings settings;
    settings.TempDir = dir.Path();
    std::optional<RunInput> in = StartTabRun(state, 5, "", settings);
    ASSERT_TRUE(in);
    EXPECT_EQ(tab.LinesCounter, 0);
    EXPECT_EQ(in->Columns, 1u << 1);
    EXPECT_EQ(in->SortColumn, 1);

    state.CurrentTab = 0;  // the user switched tabs meanwhile
    RecordingHost host;
    const RunOutcome out = RunOnTab(*in, false, host);
    FinishTabRun(state, 5, out);
    EXPECT_EQ(host.ViewText, "\ta\n\tb\n");
    EXPECT_EQ(tab.LinesCounter, 2);
    EXPECT_EQ(tab.MaxColumn, 1);
    EXPECT_EQ(tab.RequestText, "Getting all records:");
    EXPECT_EQ(tab.ResultText,
              "2 Lines in a.log found | using preset 3 (2) | sorted Ascending by column 1 ()");
    EXPECT_EQ(tab.SortColumn, kNoSort);
    EXPECT_EQ(tab.SortOrder, kNoSort);
    EXPECT_EQ(state.TabStates[0].ResultText, "Waiting for search..");
}

}  // namespace
}  // namespace tallyrook
