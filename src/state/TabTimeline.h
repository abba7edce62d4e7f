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

// Counts the lines `input` keeps per bucket of their time (column 0), each
// file searched in its own page as the window's runs are.
TabTimeline TimelineOnTab(RunInput input, CodePageId legacy);

}  // namespace tallyrook
