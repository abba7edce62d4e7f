#include "engine/SpanQuery.h"

#include <algorithm>

#include "engine/SpanSignature.h"

namespace tallyrook {

SpanQuery::SpanQuery(const SearchRequest& request, unsigned spanShift) : spanShift_(spanShift) {
    std::vector<std::vector<uint32_t>> terms;  // each term's slots, before they are numbered
    root_ = Build(request, spanShift, terms);
    for (const auto& t : terms)
        slots_.insert(slots_.end(), t.begin(), t.end());
    std::sort(slots_.begin(), slots_.end());
    slots_.erase(std::unique(slots_.begin(), slots_.end()), slots_.end());
    // Number each term's slots by their place in slots_.
    size_t next = 0;
    std::function<void(Node&)> number = [&](Node& node) {
        for (auto* list : {&node.Must, &node.May})
            for (Term& term : *list) {
                for (uint32_t slot : terms[next])
                    term.SlotIndexes.push_back(static_cast<uint32_t>(
                        std::lower_bound(slots_.begin(), slots_.end(), slot) - slots_.begin()));
                ++next;
            }
        for (Node& w : node.Within)
            number(w);
    };
    number(root_);
    useful_ = RulesOut(root_);
}

SpanQuery::Node SpanQuery::Build(const SearchRequest& request, unsigned spanShift,
                                 std::vector<std::vector<uint32_t>>& terms) {
    Node node;
    auto add = [&](std::vector<Term>& list, std::string_view text) {
        std::vector<uint32_t> slots = TermSlots(text, spanShift);
        if (slots.empty()) return false;
        list.emplace_back();
        terms.push_back(std::move(slots));
        return true;
    };
    for (const std::string& t : request.MustTerms)
        add(node.Must, t);
    for (const ColumnValue& v : request.ColumnValues)
        add(node.Must, v.Value);
    // A may term the signature cannot check lets every span through.
    const size_t mayStart = terms.size();
    bool everyMayChecked = true;
    for (const std::string& t : request.MayTerms)
        everyMayChecked = add(node.May, t) && everyMayChecked;
    if (!everyMayChecked) {
        node.May.clear();
        terms.resize(mayStart);
    }
    for (const SearchRequest& w : request.Within)
        node.Within.push_back(Build(w, spanShift, terms));
    return node;
}

bool SpanQuery::RulesOut(const Node& node) {
    if (!node.Must.empty() || !node.May.empty()) return true;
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
    if (!node.May.empty()) {
        uint64_t any = 0;
        for (const Term& t : node.May)
            any |= termMask(t);
        mask &= any;
    }
    for (const Node& w : node.Within)
        mask &= Evaluate(w, rows);
    return mask;
}

}  // namespace tallyrook
