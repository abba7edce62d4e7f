#include "engine/Timeline.h"

namespace tallyrook {

bool TimelineSink::Lines(const LineBatch& batch) {
    for (size_t i = 0; i < batch.Count; ++i) {
        const size_t begin = batch.Starts[i];
        const size_t end = i + 1 < batch.Count ? batch.Starts[i + 1] : batch.Size;
        Add(std::string_view(batch.Text + begin, end - begin - 1));  // without the LF
    }
    return true;
}

void TimelineSink::Add(std::string_view value) {
    const std::optional<CivilSeconds> t = LineTime(value);
    if (!t) {
        ++untimed_;
        return;
    }
    const CivilSeconds start = BucketStart(*t, size_);
    if (!lastCount_ || start != lastStart_) {
        lastStart_ = start;
        lastCount_ = &counts_[start];  // a node's value stays where it is as the map grows
    }
    ++*lastCount_;
}

}  // namespace tallyrook
