/*
 * Counts a tab's kept lines over time and places labelled ticks along that span. TimelineOnTab
 * runs the search with the time column as each line, gathers counts per minute, then regroups them
 * into the bucket TimelineBucket picks for the span. TimelineTicks works later from the finished
 * TabTimeline alone.
 */
#include "state/TabTimeline.h"

#include <iterator>
#include <map>

#include "engine/Timeline.h"
#include "state/TabRun.h"

namespace tallyrook {
namespace {

class TimelinePresenter final : public RunSink {
  public:
    // Minutes first: the bucket is chosen once the span is known.
    SinkAnswer Lines(const LineBatch& batch) override { return minutes_.Lines(batch); }
    void Report(const Problem& problem) override { problems_.push_back(Describe(problem)); }

    // Every size in TimelineBucket is a multiple of 60, so whole minutes can be regrouped into any
    // of them without a second run.
    TimelineSink minutes_{60};
    std::vector<std::string> problems_;
};

}  // namespace

// Takes the first size whose whole-number quotient is below 300. A day of 86400 seconds gives 1440
// for minutes, which is too many, then 288 for five minutes, so 300 is returned. Spans too long
// for every size get 365 days.
int64_t TimelineBucket(int64_t seconds) {
    constexpr int64_t kSizes[] = {60,       300,       900,   1800,      3600,       3 * 3600,
                                  6 * 3600, 12 * 3600, 86400, 7 * 86400, 30 * 86400, 365 * 86400};
    constexpr int64_t kMostBars = 300;
    for (int64_t size : kSizes)
        if (seconds / size < kMostBars) return size;
    return kSizes[std::size(kSizes) - 1];
}

std::vector<TimelineTick> TimelineTicks(const TabTimeline& timeline, size_t most) {
    std::vector<TimelineTick> ticks;
    if (timeline.Counts.empty() || timeline.BucketSeconds <= 0 || most == 0) return ticks;
    constexpr int64_t kMinute = 60, kHour = 3600, kDay = 86400;
    constexpr int64_t kSteps[] = {kMinute,      5 * kMinute, 10 * kMinute, 15 * kMinute,
                                  30 * kMinute, kHour,       2 * kHour,    3 * kHour,
                                  6 * kHour,    12 * kHour,  kDay,         2 * kDay,
                                  7 * kDay,     14 * kDay,   30 * kDay,    365 * kDay};
    const CivilSeconds first = timeline.First;
    const CivilSeconds last =
        first + static_cast<int64_t>(timeline.Counts.size()) * timeline.BucketSeconds;
    // The first multiple of `step` at or after `first`.
    const auto firstTick = [first](int64_t step) {
        // The remainder of a negative number is negative in C++, so the step is added and the
        // remainder taken again. With first -30 and step 60 this gives 30, and the tick falls on
        // 0.
        const int64_t rest = ((first % step) + step) % step;
        return rest == 0 ? first : first + (step - rest);
    };
    int64_t step = kSteps[std::size(kSteps) - 1];
    for (int64_t s : kSteps) {
        if (firstTick(s) >= last) continue;  // none in the span: a finer step
        // Counts the ticks without making them. From a first tick at 120 to an end at 600 in steps
        // of 60, (599 - 120) / 60 + 1 gives 8: 120 up to 540.
        if (static_cast<size_t>((last - 1 - firstTick(s)) / s + 1) <= most) {
            step = s;
            break;
        }
    }
    std::vector<CivilSeconds> times;
    // Not at the span's very end, where its label would stand half outside.
    for (CivilSeconds t = firstTick(step); t < last && times.size() < most; t += step)
        times.push_back(t);
    const bool oneDay =
        !times.empty() && BucketStart(times.front(), kDay) == BucketStart(times.back(), kDay);
    for (CivilSeconds t : times) {
        const std::string words = FormatCivil(t);  // YYYY-MM-DD HH:MM:SS
        // From "2026-03-14 14:00:00" the three cuts give "2026-03-14", "14:00" and "03-14 14:00".
        std::string label = step >= kDay ? words.substr(0, 10)
                            : oneDay     ? words.substr(11, 5)
                                         : words.substr(5, 11);
        // Both sides are made double before dividing, to keep fractions: 1350 seconds after the
        // first bar's start, with bars of 900, is 1.5.
        ticks.push_back(
            {static_cast<double>(t - first) / static_cast<double>(timeline.BucketSeconds),
             std::move(label)});
    }
    return ticks;
}

TabTimeline TimelineOnTab(RunInput input, CodePageId legacy) {
    // The time column's text is all a line needs to give; its bytes are
    // digits and separators in every page, so no page is turned.
    input.CountColumn = input.Times.Column;
    input.CountOnly = false;
    input.SortColumn = kNoSort;
    input.Order = SortOrder::None;
    input.Columns = kAllColumns;
    // Called for the pages it writes into the input, which the search needs for each file; the
    // page it returns is not used here.
    TellFilePages(input, legacy);
    TimelinePresenter presenter;
    const RunOutcome outcome = ExecuteSearch(input, presenter);

    TabTimeline out;
    out.Completed = outcome.Completed;
    out.Problems = std::move(presenter.problems_);
    out.Untimed = presenter.minutes_.Untimed();
    std::map<CivilSeconds, int64_t> minutes;
    presenter.minutes_.ForEachRow([&](const TimelineSink::Row& row) {
        // Empty minutes are left out, so the map's first and last keys are the times of real
        // lines.
        if (row.Count) minutes[row.Start] = row.Count;
        return true;
    });
    // Without timed lines there are no bars, but the problems, the untimed count and the
    // completion flag are already set.
    if (minutes.empty()) return out;
    const CivilSeconds first = minutes.begin()->first, last = minutes.rbegin()->first;
    out.BucketSeconds = TimelineBucket(last - first);
    out.First = BucketStart(first, out.BucketSeconds);
    // One bar for each bucket from first to last, both included: bucket starts 86400 seconds apart
    // with buckets of 300 give 288 + 1 = 289 bars.
    out.Counts.assign(
        static_cast<size_t>((BucketStart(last, out.BucketSeconds) - out.First) / out.BucketSeconds +
                            1),
        0);
    // Minutes that fall in the same bucket add up, and bars that no minute reaches stay 0.
    for (const auto& [start, count] : minutes)
        out.Counts[static_cast<size_t>((BucketStart(start, out.BucketSeconds) - out.First) /
                                       out.BucketSeconds)] += count;
    return out;
}

}  // namespace tallyrook
