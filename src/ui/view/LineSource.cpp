/*
 * Two adapters present stored lines under one running line number: one over the segments of an
 * engine result, the other over a list of sources. Each keeps the first line number of its pieces
 * in ascending order, finds the piece for a line by binary search and subtracts that first number.
 * Text is handed on as views or pointers into the pieces, which the adapters keep alive through
 * shared pointers.
 */
#include "ui/view/LineSource.h"

#include <algorithm>

#include "engine/ResultLines.h"

namespace tallyrook::ui {

ResultLinesSource::ResultLinesSource(std::shared_ptr<const ResultLines> result)
    : result_(std::move(result)) {
    if (!result_) return;
    size_t first = 0;
    firstLine_.reserve(result_->Segments().size());
    // One pass over the offsets the engine already keeps; the bytes stay unread.
    for (const ResultLines::Segment& seg : result_->Segments()) {
        // Pushed for every segment, even one without lines, so that places in firstLine_ and in
        // Segments() match.
        firstLine_.push_back(first);
        first += seg.Starts.size();
        const uint32_t* s = seg.Starts.data();
        const size_t n = seg.Starts.size();
        uint32_t widest = 0;
        for (size_t i = 0; i + 1 < n; ++i)
            widest = std::max(widest, s[i + 1] - s[i]);
        // The last line has no following start, so the segment's size closes it.
        if (n > 0) widest = std::max(widest, static_cast<uint32_t>(seg.Size - s[n - 1]));
        // The distances include the '\n': starts 0 and 4 with size 9 give a widest of 5 and a
        // length of 4. A segment without lines stays at 0 instead of wrapping round.
        longest_ = std::max(longest_, size_t{widest} - (widest > 0 ? 1 : 0));
    }
}

size_t ResultLinesSource::lineCount() const {
    return result_ ? result_->LineCount() : 0;
}

std::string_view ResultLinesSource::line(size_t index) const {
    return result_ ? result_->Line(index) : std::string_view();
}

LineSource::Run ResultLinesSource::runAt(size_t index) const {
    // A sorted result's lines are not stored in reading order: no runs.
    if (!result_ || index >= result_->LineCount() || result_->Ordered()) return {};
    const size_t s =
        std::upper_bound(firstLine_.begin(), firstLine_.end(), index) - firstLine_.begin() - 1;
    const ResultLines::Segment& seg = result_->Segments()[s];
    return {seg.Bytes.get(), seg.Size, seg.Starts.data(), firstLine_[s], seg.Starts.size()};
}

JoinedLinesSource::JoinedLinesSource(std::vector<std::shared_ptr<const LineSource>> parts) {
    for (std::shared_ptr<const LineSource>& part : parts) {
        // Null and empty parts are left out, so the first lines strictly ascend and each part kept
        // holds at least one line.
        if (!part || part->lineCount() == 0) continue;
        firstLine_.push_back(count_);
        count_ += part->lineCount();
        longest_ = std::max(longest_, part->longestLine());
        parts_.push_back(std::move(part));
    }
}

// The index must be below count_; a larger one would yield the last part, so callers check first.
size_t JoinedLinesSource::partAt(size_t index) const {
    return std::upper_bound(firstLine_.begin(), firstLine_.end(), index) - firstLine_.begin() - 1;
}

std::string_view JoinedLinesSource::line(size_t index) const {
    if (index >= count_) return {};
    const size_t p = partAt(index);
    return parts_[p]->line(index - firstLine_[p]);
}

LineSource::Run JoinedLinesSource::runAt(size_t index) const {
    if (index >= count_) return {};
    const size_t p = partAt(index);
    Run run = parts_[p]->runAt(index - firstLine_[p]);
    run.first += firstLine_[p];
    return run;
}

void JoinedLinesSource::releasePages() const {
    for (const std::shared_ptr<const LineSource>& part : parts_)
        part->releasePages();
}

}  // namespace tallyrook::ui
