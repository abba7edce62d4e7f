/*
 * Turns a span's bytes into one time range by alternating between two states: gathering a line's
 * head without its CRs, then seeking the LF that begins the next line. The state outlives a call,
 * so pieces may be cut anywhere.
 */
#include "engine/SpanTimes.h"

#include <cstring>
#include <string_view>

namespace tallyrook {

size_t SpanTimesReader::Gather(const char* p, size_t n) {
    size_t i = 0;
    for (; i < n && got_ < kTimeBytes; ++i) {
        const char c = p[i];
        if (c == '\n') {  // a short line: epoch seconds may be all of it
            Settle();
            // The LF is not counted as used, so Add's memchr finds it and begins the next line
            // there.
            return i;
        }
        if (c != '\r') head_[got_++] = c;
    }
    if (got_ == kTimeBytes) Settle();
    return i;
}

void SpanTimesReader::Settle() {
    if (const std::optional<CivilSeconds> t = LineHeadTime(std::string_view(head_, got_)))
        times_.Note(*t);
    gathering_ = false;
}

void SpanTimesReader::Add(const char* p, size_t n) {
    size_t i = 0;
    while (i < n) {
        if (gathering_) {
            i += Gather(p + i, n - i);
            if (gathering_) return;  // the line's head goes on in the next bytes
        }
        const void* lf = std::memchr(p + i, '\n', n - i);
        if (!lf) return;
        i = static_cast<size_t>(static_cast<const char*>(lf) - p) + 1;
        gathering_ = true;
        got_ = 0;
    }
}

SpanTimes SpanTimesReader::Finish() {
    if (gathering_) Settle();
    return times_;
}

}  // namespace tallyrook
