#include "engine/LineMatcher.h"

#include <algorithm>

namespace tallyrook {
namespace {

std::vector<SubstringFinder> MakeFinders(const std::vector<std::string>& terms, bool caseSensitive,
                                         const ByteFrequencies& freq) {
    std::vector<SubstringFinder> finders;
    finders.reserve(terms.size());
    for (const std::string& t : terms) finders.emplace_back(t, caseSensitive, freq);
    return finders;
}

// Beyond this many may terms, testing each line beats searching for each term.
constexpr size_t kMaxMayAnchors = 8;

}  // namespace

LineMatcher::LineMatcher(const SearchRequest& request, const ByteFrequencies& freq)
    : may_(MakeFinders(request.MayTerms, request.CaseSensitive, freq)),
      must_(MakeFinders(request.MustTerms, request.CaseSensitive, freq)),
      exclude_(MakeFinders(request.ExcludeTerms, request.CaseSensitive, freq)),
      hasTerms_(request.HasTerms()),
      caseSensitive_(request.CaseSensitive) {
    if (!must_.empty()) {
        anchors_.push_back(*std::min_element(
            must_.begin(), must_.end(),
            [](const SubstringFinder& a, const SubstringFinder& b) { return a.Rarity() < b.Rarity(); }));
    } else if (!may_.empty() && may_.size() <= kMaxMayAnchors) {
        anchors_ = may_;
    }
}

bool LineMatcher::Matches(std::string_view line) const {
    if (!may_.empty() &&
        std::none_of(may_.begin(), may_.end(),
                     [&](const SubstringFinder& f) { return f.Occurs(line); }))
        return false;
    for (const SubstringFinder& f : must_)
        if (!f.Occurs(line)) return false;
    for (const SubstringFinder& f : exclude_)
        if (f.Occurs(line)) return false;
    return true;
}

}  // namespace tallyrook
