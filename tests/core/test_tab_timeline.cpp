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
