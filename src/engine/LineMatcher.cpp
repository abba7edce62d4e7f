#include "engine/LineMatcher.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/VisibleText.h"

namespace tallyrook {
namespace {

std::vector<SubstringFinder> MakeFinders(const std::vector<std::string>& terms, bool caseSensitive,
                                         const ByteFrequencies& freq) {
    std::vector<SubstringFinder> finders;
    finders.reserve(terms.size());
    for (const std::string& t : terms)
        finders.emplace_back(t, caseSensitive, freq);
    return finders;
}

// Beyond this many may terms, testing each line beats searching for each term.
constexpr size_t kMaxMayAnchors = 8;
// Beyond this many may or exclude terms, one search for all of them beats one
// search for each.
constexpr size_t kMaxSeparateTerms = 4;

// Occurrences of the term in the sample, at most `cap`.
size_t CountIn(const SubstringFinder& f, std::string_view sample, size_t cap) {
    size_t count = 0;
    const char* p = sample.data();
    const char* end = p + sample.size();
    while (count < cap && (p = f.Find(p, end))) {
        ++count;
        ++p;
    }
    return count;
}

const ByteFrequencies& FrequenciesFor(std::string_view sample, ByteFrequencies& measured) {
    if (sample.size() < 4096) return DefaultLogFrequencies();
    measured = MeasureFrequencies(sample);
    return measured;
}

// What ColumnText gives, found 16 bytes at a time: a set of values tests the
// column of every line, most of them a few dozen bytes long, where a call of
// memchr per column costs more than the search for the separators.
std::string_view SetColumnText(std::string_view line, char separator, int column) {
#if defined(__SSE2__)
    const char* p = line.data();
    const size_t n = line.size();
    const __m128i sep = _mm_set1_epi8(separator);
    auto mask = [&](size_t at) {
        return static_cast<uint32_t>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), sep)));
    };
    size_t start = 0, i = 0;
    int left = column;  // separators still to pass
    while (left > 0 && i + 16 <= n) {
        uint32_t m = mask(i);
        const int count = __builtin_popcount(m);
        if (count >= left) {
            while (--left > 0)
                m &= m - 1;
            start = i + static_cast<size_t>(__builtin_ctz(m)) + 1;
            break;
        }
        left -= count;
        i += 16;
    }
    for (; left > 0 && i < n; ++i)
        if (p[i] == separator && --left == 0) start = i + 1;
    if (left > 0) return {};
    size_t end = start;
    for (; end + 16 <= n; end += 16)
        if (const uint32_t m = mask(end)) return line.substr(start, end + __builtin_ctz(m) - start);
    while (end < n && p[end] != separator)
        ++end;
    return line.substr(start, end - start);
#else
    return ColumnText(line, separator, column);
#endif
}

}  // namespace

LineMatcher::LineMatcher(const SearchRequest& request, std::string_view sample)
    : columnValues_(request.ColumnValues),
      columnSets_(request.ColumnSets),
      separator_(request.Separator),
      hasTerms_(request.HasTerms()),
      caseSensitive_(request.CaseSensitive) {
    ByteFrequencies measured;
    const ByteFrequencies& freq = FrequenciesFor(sample, measured);
    if (request.Regex) {
        std::string error;
        regex_ = RegexTerms::Make(request, error);
        regexRefused_ = !regex_;
        for (const ColumnValue& v : columnValues_)
            if (!v.Value.empty()) must_.emplace_back(v.Value, true, freq);
        for (const SearchRequest& w : request.Within)
            within_.emplace_back(w, sample);
        return;
    }
    may_ = MakeFinders(request.MayTerms, request.CaseSensitive, freq);
    must_ = MakeFinders(request.MustTerms, request.CaseSensitive, freq);
    // A line whose column is a value holds the value's bytes: they may anchor
    // the search as a must term does.
    for (const ColumnValue& v : columnValues_)
        if (!v.Value.empty()) must_.emplace_back(v.Value, true, freq);
    exclude_ = MakeFinders(request.ExcludeTerms, request.CaseSensitive, freq);
    if (may_.size() > kMaxSeparateTerms)
        mayAll_ = MultiSubstringFinder(request.MayTerms, request.CaseSensitive);
    if (exclude_.size() > kMaxSeparateTerms)
        excludeAll_ = MultiSubstringFinder(request.ExcludeTerms, request.CaseSensitive);
    if (!must_.empty()) {
        // Fewest occurrences in the sample first, then the rarest filter bytes.
        const SubstringFinder* best = nullptr;
        size_t bestCount = 0;
        for (const SubstringFinder& f : must_) {
            const size_t count =
                sample.size() >= 4096 && must_.size() <= 64
                    ? CountIn(f, sample, bestCount && best ? bestCount + 1 : SIZE_MAX)
                    : 0;
            if (!best || count < bestCount || (count == bestCount && f.Rarity() < best->Rarity())) {
                best = &f;
                bestCount = count;
            }
        }
        anchors_.push_back(*best);
    } else if (!may_.empty() && may_.size() <= kMaxMayAnchors) {
        anchors_ = may_;
    }
    for (const SearchRequest& w : request.Within)
        within_.emplace_back(w, sample);
    // A line must pass every request it lies within too: the anchors of any
    // one of them are worth looking for when this one has none.
    for (const LineMatcher& w : within_)
        if (anchors_.empty()) anchors_ = w.anchors_;
    anchorDecides_ = anchors_.size() == 1 && may_.size() + must_.size() == 1 && exclude_.empty() &&
                     within_.empty() && columnValues_.empty() && columnSets_.empty();
}

bool LineMatcher::Matches(std::string_view line) const {
    if (regexRefused_ || (regex_ && !regex_->LineMatches(line))) return false;
    if (!mayAll_.Empty()) {
        if (!mayAll_.Occurs(line)) return false;
    } else if (!may_.empty() &&
               std::none_of(may_.begin(), may_.end(),
                            [&](const SubstringFinder& f) { return f.Occurs(line); })) {
        return false;
    }
    for (const SubstringFinder& f : must_)
        if (!f.Occurs(line)) return false;
    if (!excludeAll_.Empty()) {
        if (excludeAll_.Occurs(line)) return false;
    } else {
        for (const SubstringFinder& f : exclude_)
            if (f.Occurs(line)) return false;
    }
    for (const ColumnValue& v : columnValues_)
        if (ColumnText(line, separator_, v.Column) != v.Value) return false;
    for (const ColumnSet& s : columnSets_)
        if (!s.Values->Contains(SetColumnText(line, separator_, s.Column))) return false;
    for (const LineMatcher& w : within_)
        if (!w.Matches(line)) return false;
    return true;
}

}  // namespace tallyrook
