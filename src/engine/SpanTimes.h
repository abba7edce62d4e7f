#pragma once
// The times of a span's lines: the earliest and latest time at the start of
// a line starting in it (as a time range reads column 0), so that a run kept
// to a time range can pass over the spans whose lines all lie outside it.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/LineTime.h"

namespace tallyrook {

// Low > High: no line of the span has a time.
struct SpanTimes {
    CivilSeconds Low = std::numeric_limits<CivilSeconds>::max();
    CivilSeconds High = std::numeric_limits<CivilSeconds>::min();

    bool Any() const { return Low <= High; }
    void Note(CivilSeconds t) {
        if (t < Low) Low = t;
        if (t > High) High = t;
    }
};
static_assert(sizeof(SpanTimes) == 16);

// Reads the times of lines from a span's bytes given piece by piece, one
// reader per span. Only ever too wide, never too narrow: the span's first
// byte is taken for a line start (it may be the rest of the previous span's
// last line), and so is a line start just at the span's end; a time is read
// from the first 19 bytes of a line's text (its CRs dropped, as the line rules
// drop them), which is where column 0's time lies whatever the separator
// (LineHeadTime: epoch seconds too, even where a scan would find them cut).
class SpanTimesReader {
  public:
    // The next bytes of the span, and then of its last line's rest.
    void Add(const char* p, size_t n);
    // The times of the lines read; a line still unfinished is taken as it is.
    SpanTimes Finish();

  private:
    static constexpr size_t kTimeBytes = 19;
    // Gathers the text of the line being begun from p; returns the bytes used.
    size_t Gather(const char* p, size_t n);
    void Settle();

    SpanTimes times_;
    char head_[kTimeBytes];
    size_t got_ = 0;
    bool gathering_ = true;  // a reader starts with a span: its first byte begins a line
};

}  // namespace tallyrook
