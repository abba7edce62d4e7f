#pragma once
// A timeline: a sink that counts the kept lines per time bucket, from a run
// whose lines are the time column's text each (RunInput::CountColumn).
// Memory grows with the buckets that hold lines, not with the lines.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/LineTime.h"
#include "engine/RunSink.h"

namespace tallyrook {

class TimelineSink : public RunSink {
  public:
    struct Row {
        CivilSeconds Start = 0;
        int64_t Count = 0;
    };

    explicit TimelineSink(int64_t bucketSeconds) : size_(bucketSeconds) {}

    SinkAnswer Lines(const LineBatch& batch) override;
    void Add(std::string_view value);

    // Each bucket from the first that holds a line to the last, ascending,
    // empty ones with 0; fn(row) returns false to stop.
    template <typename Fn>
    void ForEachRow(Fn&& fn) const;
    int64_t Untimed() const { return untimed_; }  // kept lines without a time

  private:
    int64_t size_;
    std::unordered_map<CivilSeconds, int64_t> counts_;
    // The bucket of the line before: lines mostly come in time order.
    CivilSeconds lastStart_ = 0;
    int64_t* lastCount_ = nullptr;
    int64_t untimed_ = 0;
};

template <typename Fn>
void TimelineSink::ForEachRow(Fn&& fn) const {
    if (counts_.empty()) return;
    std::vector<Row> rows;
    rows.reserve(counts_.size());
    for (const auto& [start, count] : counts_)
        rows.push_back({start, count});
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.Start < b.Start; });
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!fn(rows[i])) return;
        if (i + 1 == rows.size()) break;
        // The empty buckets up to the next one that holds lines.
        for (CivilSeconds t = rows[i].Start + size_; t < rows[i + 1].Start; t += size_)
            if (!fn(Row{t, 0})) return;
    }
}

}  // namespace tallyrook
