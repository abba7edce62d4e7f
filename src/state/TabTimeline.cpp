#include "state/TabTimeline.h"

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

    TimelineSink minutes_{60};
    std::vector<std::string> problems_;
};

}  // namespace

int64_t TimelineBucket(int64_t seconds) {
    constexpr int64_t kSizes[] = {60,       300,       900,   1800,      3600,       3 * 3600,
                                  6 * 3600, 12 * 3600, 86400, 7 * 86400, 30 * 86400, 365 * 86400};
    constexpr int64_t kMostBars = 300;
    for (int64_t size : kSizes)
        if (seconds / size < kMostBars) return size;
    return kSizes[std::size(kSizes) - 1];
}

TabTimeline TimelineOnTab(RunInput input, CodePageId legacy) {
    // The time column's text is all a line needs to give; its bytes are
    // digits and separators in every page, so no page is turned.
    input.CountColumn = input.Times.Column;
    input.CountOnly = false;
    input.SortColumn = kNoSort;
    input.Order = SortOrder::None;
    input.Columns = kAllColumns;
    TellFilePages(input, legacy);
    TimelinePresenter presenter;
    const RunOutcome outcome = ExecuteSearch(input, presenter);

    TabTimeline out;
    out.Completed = outcome.Completed;
    out.Problems = std::move(presenter.problems_);
    out.Untimed = presenter.minutes_.Untimed();
    std::map<CivilSeconds, int64_t> minutes;
    presenter.minutes_.ForEachRow([&](const TimelineSink::Row& row) {
        if (row.Count) minutes[row.Start] = row.Count;
        return true;
    });
    if (minutes.empty()) return out;
    const CivilSeconds first = minutes.begin()->first, last = minutes.rbegin()->first;
    out.BucketSeconds = TimelineBucket(last - first);
    out.First = BucketStart(first, out.BucketSeconds);
    out.Counts.assign(
        static_cast<size_t>((BucketStart(last, out.BucketSeconds) - out.First) / out.BucketSeconds +
                            1),
        0);
    for (const auto& [start, count] : minutes)
        out.Counts[static_cast<size_t>((BucketStart(start, out.BucketSeconds) - out.First) /
                                       out.BucketSeconds)] += count;
    return out;
}

}  // namespace tallyrook
