#include "engine/MemoryLinesInOrder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/ResultLines.h"

namespace tallyrook {

namespace {

using Segment = ResultLines::Segment;

// Lines handled per step. A line's start is asked for one step before its
// bytes, and its bytes one step before they are copied: a step's worth of
// lines is how far ahead the gather looks.
constexpr size_t kStep = 32;

// Finds the segment of a stored line without a search over all segments: a
// table holds the segment of every 1024th line, so a line lies between the
// segments of the two table entries around it (most often they are one).
class SegmentFinder {
  public:
    explicit SegmentFinder(const std::vector<Segment>& segments) {
        first_.reserve(segments.size() + 1);
        size_t lines = 0;
        for (const Segment& seg : segments) {
            first_.push_back(lines);
            lines += seg.Starts.size();
        }
        first_.push_back(lines);
        table_.resize((lines >> kShift) + 2);
        uint32_t s = 0;
        for (size_t b = 0; b < table_.size(); ++b) {
            const size_t line = b << kShift;
            while (s + 1 < segments.size() && first_[s + 1] <= line)
                ++s;
            table_[b] = s;
        }
    }

    // The segment of stored line `line`, and the line's place in it.
    void Find(uint32_t line, uint32_t& segment, uint32_t& local) const {
        const size_t b = line >> kShift;
        uint32_t lo = table_[b];
        uint32_t hi = table_[b + 1];
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo + 1) / 2;
            if (first_[mid] <= line)
                lo = mid;
            else
                hi = mid - 1;
        }
        segment = lo;
        local = static_cast<uint32_t>(line - first_[lo]);
    }

  private:
    static constexpr unsigned kShift = 10;
    std::vector<size_t> first_;    // each segment's first line, then the line count
    std::vector<uint32_t> table_;  // the segment of line b << kShift, for every b
};

struct Found {
    uint32_t Segment;
    uint32_t Local;
};

struct Span {
    const char* Bytes;
    size_t Size;  // with its '\n'
};

}  // namespace

bool GatherMemoryLinesInOrder(const ResultLines& lines, const uint32_t* order, size_t n,
                              size_t runBytes, const LineRunVisit& visit) {
    if (n == 0) return true;
    const std::vector<Segment>& segments = lines.Segments();
    const SegmentFinder finder(segments);

    runBytes = std::max<size_t>(runBytes, 1);
    std::vector<char> text(runBytes);
    std::vector<uint32_t> starts;
    size_t used = 0;
    const auto flush = [&] {
        const bool more = visit(text.data(), used, starts.data(), starts.size());
        used = 0;
        starts.clear();
        return more;
    };

    // Three steps at once, each on its own group of lines: the segment and
    // start of the newest group are looked up, the bytes of the group before
    // it are located, and the lines of the group before that are copied.
    std::array<Found, 2 * kStep> found;
    std::array<Span, 2 * kStep> spans;
    const size_t groups = (n + kStep - 1) / kStep;
    for (size_t g = 0; g < groups + 2; ++g) {
        if (g < groups) {
            Found* out = &found[(g & 1) * kStep];
            const size_t begin = g * kStep;
            const size_t end = std::min(n, begin + kStep);
            for (size_t p = begin; p < end; ++p) {
                Found& f = out[p - begin];
                finder.Find(order[p], f.Segment, f.Local);
                __builtin_prefetch(segments[f.Segment].Starts.data() + f.Local);
            }
        }
        if (g >= 1 && g - 1 < groups) {
            const Found* in = &found[((g - 1) & 1) * kStep];
            Span* out = &spans[((g - 1) & 1) * kStep];
            const size_t begin = (g - 1) * kStep;
            const size_t count = std::min(n, begin + kStep) - begin;
            for (size_t k = 0; k < count; ++k) {
                const Segment& seg = segments[in[k].Segment];
                const size_t local = in[k].Local;
                const size_t from = seg.Starts[local];
                const size_t to = local + 1 < seg.Starts.size() ? seg.Starts[local + 1] : seg.Size;
                out[k] = {seg.Bytes.get() + from, to - from};
                __builtin_prefetch(out[k].Bytes);
                __builtin_prefetch(out[k].Bytes + out[k].Size - 1);
            }
        }
        if (g >= 2) {
            const Span* in = &spans[(g & 1) * kStep];
            const size_t begin = (g - 2) * kStep;
            const size_t count = std::min(n, begin + kStep) - begin;
            for (size_t k = 0; k < count; ++k) {
                const Span line = in[k];
                if (used != 0 && used + line.Size > runBytes && !flush()) return false;
                // Only a line longer than a run, alone in its run, needs more room.
                if (text.size() < used + line.Size) text.resize(used + line.Size);
                starts.push_back(static_cast<uint32_t>(used));
                std::memcpy(text.data() + used, line.Bytes, line.Size - 1);
                used += line.Size;
                text[used - 1] = '\n';
            }
        }
    }
    return flush();
}

}  // namespace tallyrook
