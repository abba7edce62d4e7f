#pragma once
// A timeline of a tab's result: its kept lines counted per time bucket, for
// the window's timeline strip. The bucket is chosen from the span so that it
// shows as at most about 300 bars (a minute, 5 minutes, an hour, a day...).
// Times come from the start of column 0 (LineTime).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/LineTime.h"
#include "engine/SearchRun.h"

namespace tallyrook {

struct TabTimeline {
    int64_t BucketSeconds = 60;
    CivilSeconds First = 0;       // the first bar's start
    std::vector<int64_t> Counts;  // one per bar from First on, empty ones with 0
    int64_t Untimed = 0;          // kept lines without a time
    bool Completed = false;       // false: cancelled or failed (Problems say why)
    std::vector<std::string> Problems;
};

// The bucket for a span of `seconds`: the smallest of 1 m, 5 m, 15 m, 30 m,
// 1 h, 3 h, 6 h, 12 h, 1 d, 7 d, 30 d, 365 d that shows it as at most 300
// bars.
int64_t TimelineBucket(int64_t seconds);

// A labelled tick of a timeline's time axis: the time it stands for, as bars
// from the first bar's start (1.5: half way through the second bar), and
// that time in words.
struct TimelineTick {
    double Bars = 0;
    std::string Label;
};

// Round times over the timeline's span (whole minutes, hours or days: the
// smallest step of 1, 5, 10, 15 or 30 minutes, 1, 2, 3, 6 or 12 hours, 1, 2,
// 7, 14, 30 or 365 days that gives at most `most` of them), each labelled as
// short as tells them apart: "14:00" within one day, "03-14 14:00" across
// days, "2026-03-14" for whole days; none at the span's very end. None for a
// timeline without bars.
std::vector<TimelineTick> TimelineTicks(const TabTimeline& timeline, size_t most);

// Counts the lines `input` keeps per bucket of their time (column 0), each
// file searched in its own page as the window's runs are.
TabTimeline TimelineOnTab(RunInput input, CodePageId legacy);

}  // namespace tallyrook
