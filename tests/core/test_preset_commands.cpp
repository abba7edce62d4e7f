#include <gtest/gtest.h>

#include <array>
#include <string>

#include "state/PresetCommands.h"

namespace tallyrook {
namespace {

// The column check boxes as the window keeps them. A refresh turns each box to
// the current preset's flag, and every box it turns raises the same event as a
// click, in column order; the refresh ends with FinishRefresh.
struct FakePanel {
    std::array<bool, kColumnCount> checked;

    FakePanel() { checked.fill(true); }

    void Refresh(ViewState& state, ShowButtonState& button) {
        const PresetRow& row = state.PresetColumns[state.ActiveState().SelectedSet];
        for (int c = 0; c < kColumnCount; ++c) {
            if (checked[c] == (row[c] != 0)) continue;
            checked[c] = row[c] != 0;
            SwitchColumn(state, button, c, checked[c]);
        }
        FinishRefresh(state);
    }

    void Click(ViewState& state, ShowButtonState& button, int c) {
        checked[c] = !checked[c];
        SwitchColumn(state, button, c, checked[c]);
    }
};

class PresetCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetPresets(state_);
        // Preset 1 hides columns 3 and 5; preset 2 hides column 0.
        state_.PresetColumns[1][3] = 0;
        state_.PresetColumns[1][5] = 0;
        state_.PresetColumns[2][0] = 0;
        panel_.Refresh(state_, button_);
        button_ = {};
        saved_ = state_.PresetColumns;
    }

    ViewState state_;
    ShowButtonState button_;
    FakePanel panel_;
    std::array<PresetRow, kPresetCount> saved_{};
};

TEST_F(PresetCommands, SelectingTheSamePresetChangesNothing) {
    EXPECT_FALSE(SelectSet(state_, button_, 0));
    EXPECT_FALSE(button_.Apply);
    EXPECT_STREQ(button_.Caption(), "Show");
    EXPECT_EQ(state_.ActiveState().SelectedSet, 0);
    EXPECT_EQ(state_.ShownPreset, 0);
}

TEST_F(PresetCommands, PresetOutsideTheTableIsIgnored) {
    for (int k : {-1, 8, 255}) {
        EXPECT_FALSE(SelectSet(state_, button_, k)) << k;
        EXPECT_EQ(state_.ActiveState().SelectedSet, 0);
        EXPECT_FALSE(button_.Apply);
    }
}

// The refresh that shows the new preset must write nothing into either preset.
TEST_F(PresetCommands, SwitchingPresetsShowsTheNewFlagsAndKeepsThemAll) {
    ASSERT_TRUE(SelectSet(state_, button_, 1));
    EXPECT_EQ(state_.ActiveState().SelectedSet, 1);
    EXPECT_EQ(state_.ShownPreset, 0);  // the boxes still show preset 0

    // A box event during the refresh, even one against the new preset's flag,
    // is discarded.
    SwitchColumn(state_, button_, 3, true);
    EXPECT_EQ(state_.PresetColumns, saved_);

    panel_.Refresh(state_, button_);
    EXPECT_EQ(state_.ShownPreset, 1);
    EXPECT_EQ(state_.PresetColumns, saved_);
    EXPECT_FALSE(panel_.checked[3]);
    EXPECT_FALSE(panel_.checked[5]);
    EXPECT_TRUE(panel_.checked[4]);
    EXPECT_TRUE(button_.Apply);
    EXPECT_STREQ(button_.Caption(), "Apply");
}

// Unchecking a box changes the shared preset: every tab using it prints without
// the column on its next run.
TEST_F(PresetCommands, ColumnChangeGoesToTheSharedPreset) {
    state_.TabStates[0].SelectedSet = 2;
    state_.TabStates[1].SelectedSet = 2;
    panel_.Refresh(state_, button_);
    button_ = {};

    panel_.Click(state_, button_, 3);
    EXPECT_EQ(state_.PresetColumns[2][3], 0);
    EXPECT_TRUE(button_.Apply);
    EXPECT_EQ(state_.ColumnsOf(state_.TabStates[1]) & (1u << 3), 0u);
    EXPECT_EQ(state_.PresetColumns[0], saved_[0]);

    panel_.Click(state_, button_, 3);
    EXPECT_EQ(state_.PresetColumns[2][3], 1);
}

TEST_F(PresetCommands, ColumnChangeIsDiscardedWhileAnotherPresetIsShown) {
    state_.ShownPreset = 1;
    SwitchColumn(state_, button_, 7, false);
    EXPECT_EQ(state_.PresetColumns, saved_);
    EXPECT_FALSE(button_.Apply);
}

// A tab switch refreshes the panel to the other tab's preset without writing
// into it and without marking "Apply".
TEST_F(PresetCommands, TabSwitchKeepsFlagsAndCaption) {
    state_.TabStates[4].SelectedSet = 1;
    state_.CurrentTab = 4;
    panel_.Refresh(state_, button_);
    EXPECT_EQ(state_.ShownPreset, 1);
    EXPECT_EQ(state_.PresetColumns, saved_);
    EXPECT_FALSE(button_.Apply);
    EXPECT_FALSE(panel_.checked[5]);
}

// After a load the shown preset already equals the selected one, so the refresh
// passes the turned boxes on: each flag is rewritten unchanged and "Apply" shows.
TEST_F(PresetCommands, RefreshAfterALoadMarksApplyWhenBoxesTurn) {
    FakePanel designed;  // all boxes checked, as at start-up
    ShowButtonState button;
    designed.Refresh(state_, button);
    EXPECT_FALSE(button.Apply) << "preset 0 shows every column";

    state_.TabStates[0].SelectedSet = 2;
    state_.ShownPreset = 2;
    designed.Refresh(state_, button);
    EXPECT_TRUE(button.Apply);
    EXPECT_EQ(state_.PresetColumns, saved_);
}

struct SortCase {
    const char* sourceTitle;
    uint8_t column;
    uint8_t order;
    bool startsRun;
};

TEST_F(PresetCommands, SortRequest) {
    const SortCase cases[] = {
        {"/logs (3files)", 4, 1, true},
        {"chat.log", 0, 0, true},
        {"", 4, 1, false},
        {"", 31, 0, false},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(std::string("source '") + c.sourceTitle + "' column " +
                     std::to_string(c.column));
        CleanTab(state_.ActiveState());
        state_.ActiveState().SourceTitle = c.sourceTitle;
        EXPECT_EQ(SortByColumn(state_, c.column, c.order), c.startsRun);
        // Without a source the request stays pending for the first run.
        EXPECT_TRUE(state_.ActiveState().SortPending());
        EXPECT_EQ(state_.ActiveState().SortColumn, c.column);
        EXPECT_EQ(state_.ActiveState().SortOrder, c.order);
        EXPECT_FALSE(button_.Apply);
    }
}

TEST_F(PresetCommands, PressingApplyTurnsTheCaptionBackAndAsksForARefresh) {
    ASSERT_TRUE(SelectSet(state_, button_, 1));
    panel_.Refresh(state_, button_);
    EXPECT_TRUE(PressShowButton(button_));
    EXPECT_STREQ(button_.Caption(), "Show");
    EXPECT_FALSE(PressShowButton(button_));
    EXPECT_STREQ(button_.Caption(), "Show");
}

}  // namespace
}  // namespace tallyrook
