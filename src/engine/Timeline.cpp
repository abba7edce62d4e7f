#include "engine/Timeline.h"

namespace tallyrook {

SinkAnswer TimelineSink::Lines(const LineBatch& batch) {
    for (size_t i = 0; i < batch.Count; ++i) {
        const std::string_view line = batch.Line(i);
        Add(line.substr(0, line.size() - 1));  // without the LF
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
