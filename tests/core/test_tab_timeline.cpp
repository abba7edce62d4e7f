// The timeline of a tab's result: kept lines per bucket, the bucket chosen
// from the span so that it shows as at most about 300 bars.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "state/TabTimeline.h"

namespace tallyrook {
namespace {

using test::TempFolder;

TEST(TabTimelineTest, BucketGrowsWithTheSpan) {
    const struct {
        int64_t span;
        int64_t bucket;
    } cases[] = {
        {0, 60},
        {299 * 60, 60},          // 300 one-minute bars
        {300 * 60, 300},         // one more and five minutes it is
        {24 * 3600, 300},        // a day: 288 bars of 5 minutes
        {3 * 86400, 900},        // 288 bars of 15 minutes
        {30 * 86400, 3 * 3600},  // 240 bars
        {200 * 86400, 86400},    // 200 bars of a day
        {3 * 365 * 86400, 7 * 86400},
        {int64_t{100} * 365 * 86400, 365 * 86400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimelineBucket(c.span), c.bucket) << c.span;
}

// The time axis's ticks: round times over the span, as many as room allows,
// labelled as short as tells them apart, placed among the bars.
TEST(TabTimelineTest, TicksAtRoundTimes) {
    const struct {
        const char* first;
        int64_t bucket;
        size_t bars;
        size_t most;
        std::vector<std::string> labels;
        double firstBars;  // where the first tick stands
    } cases[] = {
        // Six hours in 5-minute bars: every hour, within one day, none at the end.
        {"2026-03-14 10:00:00",
         300,
         72,
         8,
         {"10:00", "11:00", "12:00", "13:00", "14:00", "15:00"},
         0},
        // Less room: every two hours.
        {"2026-03-14 10:00:00", 300, 72, 5, {"10:00", "12:00", "14:00"}, 0},
        // Across midnight: the day's date with the hour.
        {"2026-03-14 21:00:00", 900, 24, 4, {"03-14 22:00", "03-15 00:00", "03-15 02:00"}, 4},
        // A day that ends at midnight: no tick at the next day's start.
        {"2026-03-14 00:00:00", 3600, 24, 3, {"00:00", "12:00"}, 0},
        // Weeks in days: whole dates (-1: only the form is fixed).
        {"2026-03-14 12:00:00", 86400, 20, 6, {}, -1},
        // A few minutes: the minutes themselves, the first after the start.
        {"2026-03-14 10:02:30", 60, 4, 10, {"10:03", "10:04", "10:05", "10:06"}, 0.5},
    };
    for (const auto& c : cases) {
        TabTimeline t;
        t.First = *LineTime(c.first);
        t.BucketSeconds = c.bucket;
        t.Counts.assign(c.bars, 1);
        const std::vector<TimelineTick> ticks = TimelineTicks(t, c.most);
        std::vector<std::string> labels;
        for (const TimelineTick& tick : ticks)
            labels.push_back(tick.Label);
        if (c.firstBars < 0) {
            // Only the step and the form are fixed: at most `most` of them.
            ASSERT_FALSE(labels.empty());
            EXPECT_LE(labels.size(), c.most) << c.first;
            for (const std::string& l : labels)
                EXPECT_EQ(l.size(), 10u) << l;
            continue;
        }
        EXPECT_EQ(labels, c.labels) << c.first;
        ASSERT_FALSE(ticks.empty());
        EXPECT_DOUBLE_EQ(ticks[0].Bars, c.firstBars) << c.first;
        EXPECT_LE(ticks.size(), c.most);
        for (size_t i = 1; i < ticks.size(); ++i)
            EXPECT_LT(ticks[i - 1].Bars, ticks[i].Bars);
    }
    EXPECT_TRUE(TimelineTicks(TabTimeline{}, 8).empty());
}

// Only kept lines count, per bucket from the first to the last (empty ones
// too); a line without a time is counted apart; the tab's sort, columns and
// time range of its own are kept as the run's.
TEST(TabTimelineTest, KeptLinesPerBucket) {
    TempFolder dir;
    const std::string a = dir.Write("a.log",
                                    "2026-03-01 10:00:05\tITEM\n"
                                    "2026-03-01 10:00:59\tITEM\n"
                                    "2026-03-01 10:01:00\tCOIN\n"
                                    "2026-03-01T10:03:30.25\tITEM\n"
                                    "no time\tITEM\n");
    const std::string b = dir.Write("b.log", "2026-03-01 10:02:00\tITEM\n");
    RunInput in;
    in.Files = {a, b};
    in.LastFileIndex = 1;
    in.SearchString = "ITEM";
    in.Cache = CacheType::Memory;
    in.SortColumn = 1;
    in.Order = SortOrder::Descending;
    in.Columns = 1u << 1;
    TabTimeline t = TimelineOnTab(in, CodePageId::Windows1251);
    EXPECT_TRUE(t.Completed);
    EXPECT_EQ(t.BucketSeconds, 60);
    EXPECT_EQ(FormatCivil(t.First), "2026-03-01 10:00:00");
    EXPECT_EQ(t.Counts, (std::vector<int64_t>{2, 0, 1, 1}));
    EXPECT_EQ(t.Untimed, 1);

    // Cut to a range, as a tab opened from a bar is.
    in.Times.Since = *LineTime("2026-03-01 10:02:00");
    in.Times.Until = *LineTime("2026-03-01 10:03:00");
    t = TimelineOnTab(in, CodePageId::Windows1251);
    EXPECT_EQ(t.Counts, (std::vector<int64_t>{1}));
    EXPECT_EQ(FormatCivil(t.First), "2026-03-01 10:02:00");
    EXPECT_EQ(t.Untimed, 0);

    // No time at all: no bars.
    RunInput none = in;
    none.Times = TimeRange{};
    none.SearchString = "no time";
    t = TimelineOnTab(none, CodePageId::Windows1251);
    EXPECT_TRUE(t.Counts.empty());
    EXPECT_EQ(t.Untimed, 1);
}

}  // namespace
}  // namespace tallyrook
