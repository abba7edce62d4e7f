/*
 * Turns a search request into a tree of conditions on signature bits, then evaluates that tree for
 * up to 64 spans at once. Building numbers each distinct signature slot once in slots_, and terms
 * hold places in that list, so the rows fetched in MayHold line up with the terms when Evaluate
 * walks the tree. The answer errs one way: whatever the signature cannot check is dropped from the
 * tree or leaves its group out, which lets more spans through and never fewer.
 */
#include "engine/SpanQuery.h"

#include <algorithm>

#include "engine/RegexTerms.h"
#include "engine/SpanSignature.h"

namespace tallyrook {

SpanQuery::SpanQuery(const SearchRequest& request, unsigned spanShift, const TimeRange& times)
    : spanShift_(spanShift) {
    // Built in the body, not the initializer list: root_ is declared before slots_, slotIndex_ and
    // spanShift_, which Build uses.
    root_ = Build(request);
    useful_ = RulesOut(root_);
    if (times.Column == 0) times_ = times;
}

SpanQuery::Term SpanQuery::MakeTerm(const std::vector<uint32_t>& slots) {
    Term term;
    for (uint32_t slot : slots) {
        // The place offered is the size before the push below, so the map and slots_ stay in step.
        // From empty, slots {7, 9} then {9, 4} give indexes {0, 1} then {1, 2}, and slots_ ends as
        // 7, 9, 4.
        const auto [at, added] = slotIndex_.try_emplace(slot, static_cast<uint32_t>(slots_.size()));
        term.SlotIndexes.push_back(at->second);
        if (added) slots_.push_back(slot);
    }
    return term;
}

SpanQuery::Node SpanQuery::Build(const SearchRequest& request) {
    if (request.Regex) return BuildRegex(request);
    Node node;
    for (const std::string& t : request.MustTerms)
        if (const std::vector<uint32_t> slots = TermSlots(t, spanShift_); !slots.empty())
            node.Must.push_back(MakeTerm(slots));
    for (const ColumnValue& v : request.ColumnValues)
        if (const std::vector<uint32_t> slots = TermSlots(v.Value, spanShift_); !slots.empty())
            node.Must.push_back(MakeTerm(slots));
    // A may term the signature cannot check lets every span through.
    std::vector<std::vector<uint32_t>> may;
    for (const std::string& t : request.MayTerms)
        may.push_back(TermSlots(t, spanShift_));
    // With terms "ab" and "error", "ab" is too short for a trigram and has no slots, so May stays
    // empty; testing "error" alone would lose spans that hold only "ab".
    if (std::none_of(may.begin(), may.end(), [](const auto& slots) { return slots.empty(); }))
        for (const std::vector<uint32_t>& slots : may)
            node.May.push_back(MakeTerm(slots));
    // A set with a value the signature cannot check lets every span through.
    for (const ColumnSet& set : request.ColumnSets) {
        std::vector<Term> any;
        bool unchecked = false;
        for (size_t i = 0; i < set.Values->Size() && !unchecked; ++i) {
            const std::vector<uint32_t> slots = TermSlots(set.Values->Value(i), spanShift_);
            unchecked = slots.empty();
            if (!unchecked) any.push_back(MakeTerm(slots));
        }
        // A set without values is pushed with no terms, and Evaluate then clears the whole mask.
        if (!unchecked) node.AnyOf.push_back(std::move(any));
    }
    for (const SearchRequest& w : request.Within)
        node.Within.push_back(Build(w));
    return node;
}

// A pattern's required literals stand in for its terms: each choice of one
// literal is a node of may terms, which lets a span through when one of them
// may stand in it. A may pattern counts by the literals it needs outright.
SpanQuery::Node SpanQuery::BuildRegex(const SearchRequest& request) {
    Node node;
    for (const std::string& pattern : request.MustTerms)
        for (const std::vector<std::string>& choice : RequiredLiterals(pattern, request.Page)) {
            SearchRequest any;
            any.MayTerms = choice;
            node.Within.push_back(Build(any));
        }
    std::vector<std::vector<uint32_t>> may;
    for (const std::string& pattern : request.MayTerms) {
        std::vector<uint32_t> slots;
        for (const std::vector<std::string>& choice : RequiredLiterals(pattern, request.Page))
            if (choice.size() == 1)
                for (uint32_t slot : TermSlots(choice[0], spanShift_))
                    slots.push_back(slot);
        may.push_back(std::move(slots));
    }
    if (std::none_of(may.begin(), may.end(), [](const auto& slots) { return slots.empty(); }))
        for (const std::vector<uint32_t>& slots : may)
            node.May.push_back(MakeTerm(slots));
    for (const ColumnValue& v : request.ColumnValues)
        if (const std::vector<uint32_t> slots = TermSlots(v.Value, spanShift_); !slots.empty())
            node.Must.push_back(MakeTerm(slots));
    for (const SearchRequest& w : request.Within)
        node.Within.push_back(Build(w));
    return node;
}

bool SpanQuery::RulesOut(const Node& node) {
    if (!node.Must.empty() || !node.May.empty() || !node.AnyOf.empty()) return true;
    // Nested nodes are ANDed in, so one that can rule out is enough.
    return std::any_of(node.Within.begin(), node.Within.end(), RulesOut);
}

uint64_t SpanQuery::MayHold(const std::function<uint64_t(size_t)>& row) const {
    std::vector<uint64_t> rows(slots_.size());
    for (size_t i = 0; i < slots_.size(); ++i)
        rows[i] = row(i);
    return Evaluate(root_, rows);
}

uint64_t SpanQuery::Evaluate(const Node& node, const std::vector<uint64_t>& rows) const {
    auto termMask = [&](const Term& term) {
        uint64_t m = ~uint64_t{0};
        for (uint32_t i : term.SlotIndexes)
            m &= rows[i];
        return m;
    };
    uint64_t mask = ~uint64_t{0};
    for (const Term& t : node.Must)
        mask &= termMask(t);
    // Without this test an empty May would leave any at 0 and rule out every span.
    if (!node.May.empty()) {
        uint64_t any = 0;
        for (const Term& t : node.May)
            any |= termMask(t);
        mask &= any;
    }
    for (const std::vector<Term>& set : node.AnyOf) {
        uint64_t any = 0;
        // Stops once the set covers every span still in mask: with mask 0110 and any 1110, further
        // terms change nothing.
        for (size_t i = 0; i < set.size() && (any & mask) != mask; ++i)
            any |= termMask(set[i]);
        mask &= any;
    }
    for (const Node& w : node.Within)
        mask &= Evaluate(w, rows);
    return mask;
}

}  // namespace tallyrook
