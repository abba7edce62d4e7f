#pragma once
// The line test of a parsed request, built once per run.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/MultiSubstring.h"
#include "engine/RegexTerms.h"
#include "engine/RequestLanguage.h"
#include "engine/Substring.h"

namespace tallyrook {

class LineMatcher {
  public:
    // sample: the first bytes of the text to search, if any. Its byte counts
    // pick each term's filter bytes, and the must term seen least often in it
    // becomes the anchor.
    explicit LineMatcher(const SearchRequest& request, std::string_view sample = {});

    bool HasTerms() const { return hasTerms_; }
    bool CaseSensitive() const { return caseSensitive_; }

    // The line test, on the line as it stands (case is handled by the terms).
    // A term occurs when its bytes stand in the line as one run; a term as long
    // as the whole line occurs when it equals the line.
    bool Matches(std::string_view line) const;

    // A line can only match when it holds one of these; empty when every line
    // must be tested (no term, only exclude terms, or many may terms).
    const std::vector<SubstringFinder>& Anchors() const { return anchors_; }
    // The request is its one anchor term: a line holding it matches.
    bool AnchorDecides() const { return anchorDecides_; }

    // The request's own terms as regular expressions, or null.
    const RegexTerms* Regex() const { return regex_.get(); }
    // The regular expressions are the whole request: a line they pass matches.
    bool RegexDecides() const { return regex_ && within_.empty() && columnValues_.empty(); }

  private:
    std::vector<SubstringFinder> may_, must_, exclude_, anchors_;
    std::vector<LineMatcher> within_;  // SearchRequest::Within
    std::vector<ColumnValue> columnValues_;
    std::vector<ColumnSet> columnSets_;
    char separator_ = '\t';
    // Long lists of may or exclude terms are searched for all at once.
    MultiSubstringFinder mayAll_, excludeAll_;
    // A request of regular expressions has these instead of the finders. One
    // the engine refused (the fronts check requests first) matches nothing.
    std::shared_ptr<const RegexTerms> regex_;
    bool regexRefused_ = false;
    bool hasTerms_ = false;
    bool anchorDecides_ = false;
    bool caseSensitive_ = true;
};

}  // namespace tallyrook
