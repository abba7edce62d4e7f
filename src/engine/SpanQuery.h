#pragma once
// What a request needs of a span's signature: the spans whose lines it could
// keep. A span may hold a kept line only when each must term (and each column
// value) may stand in it, and one of the may terms when there are any; an
// exclude term never rules a span out; a set of column values is looked up
// as may terms are, each set on its own. A term the signature cannot check
// (TermSlots empty) may stand anywhere. Kept to a time range of column 0, a
// span may hold a kept line only when some line of it has a time in range.
// A request of regular expressions needs the literals its patterns require
// (RequiredLiterals): a pattern with none may stand anywhere.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/LineTime.h"
#include "engine/RequestLanguage.h"
#include "engine/SpanTimes.h"

namespace tallyrook {

class SpanQuery {
  public:
    SpanQuery() = default;
    SpanQuery(const SearchRequest& request, unsigned spanShift, const TimeRange& times = {});

    unsigned SpanShift() const { return spanShift_; }
    // Whether some span could be ruled out at all; when not, a run reads
    // every span and the index is not looked at.
    bool Useful() const { return UsesTerms() || UsesTimes(); }
    // By the signatures' bits, by the spans' times.
    bool UsesTerms() const { return useful_; }
    bool UsesTimes() const { return times_.Active(); }
    const TimeRange& Times() const { return times_; }

    // Whether a span of these times may hold a line of the time range.
    bool MayHoldTimes(const SpanTimes& span) const {
        return span.Any() && (!times_.Since || span.High >= *times_.Since) &&
               (!times_.Until || span.Low < *times_.Until);
    }
    // Every signature bit some term needs, without repeats.
    const std::vector<uint32_t>& Slots() const { return slots_; }

    // Up to 64 spans at once: row(i) gives, as a mask over those spans, which
    // of them have bit Slots()[i] set. Returns the mask of the spans that may
    // hold a kept line.
    uint64_t MayHold(const std::function<uint64_t(size_t)>& row) const;

  private:
    struct Term {
        std::vector<uint32_t> SlotIndexes;  // into slots_
    };
    struct Node {
        std::vector<Term> Must;
        std::vector<Term> May;  // empty: no may term rules a span out
        // Each a set of column values: one of its terms must stand in a span.
        std::vector<std::vector<Term>> AnyOf;
        std::vector<Node> Within;
    };
    Node Build(const SearchRequest& request);
    Node BuildRegex(const SearchRequest& request);  // SearchRequest::Regex
    // A term of these slots, each numbered by its place in slots_ (added there
    // when new).
    Term MakeTerm(const std::vector<uint32_t>& slots);
    static bool RulesOut(const Node& node);
    uint64_t Evaluate(const Node& node, const std::vector<uint64_t>& rows) const;

    Node root_;
    std::vector<uint32_t> slots_;
    std::unordered_map<uint32_t, uint32_t> slotIndex_;  // a slot's place in slots_
    unsigned spanShift_ = 0;
    bool useful_ = false;
    TimeRange times_;  // inactive unless it reads column 0
};

}  // namespace tallyrook
