/*
 * Turns a UTF-8 request into one for lines of a given code page. A part the page cannot hold is
 * dropped where that changes no result, and the request fails where no line could pass. Plain
 * terms are encoded, while patterns are only tested and kept as typed. FirstTermOutside uses the
 * same test for each term to find one the page lacks.
 */
#include "engine/RequestPages.h"

#include "engine/RegexTerms.h"

namespace tallyrook {

bool EncodeRequest(const SearchRequest& utf8, CodePageId page, SearchRequest& out) {
    // The reset comes first, so out must not be the same object as utf8. After a false return it
    // may be partly filled.
    out = SearchRequest{};
    out.CaseSensitive = utf8.CaseSensitive;
    out.Separator = utf8.Separator;
    std::string bytes;
    for (const ColumnValue& v : utf8.ColumnValues) {
        if (!EncodeFromUtf8(page, v.Value, bytes)) return false;
        out.ColumnValues.push_back({v.Column, bytes});
    }
    for (const ColumnSet& s : utf8.ColumnSets) {
        if (page == CodePageId::Utf8) {
            out.ColumnSets.push_back(s);  // the same bytes: shared
            continue;
        }
        // A value the page has no bytes for stands in none of its lines.
        auto values = std::make_shared<ValueSet>();
        for (size_t i = 0; i < s.Values->Size(); ++i)
            if (EncodeFromUtf8(page, s.Values->Value(i), bytes)) values->Add(bytes);
        if (values->Size() == 0) return false;
        out.ColumnSets.push_back({s.Column, std::move(values)});
    }
    if (utf8.Regex) {
        // Patterns stay as typed: they are built for the page when matched.
        out.Regex = true;
        out.Page = page;
        for (const std::string& pattern : utf8.MustTerms) {
            if (!PatternPossibleIn(pattern, page)) return false;
            out.MustTerms.push_back(pattern);
        }
        for (const std::string& pattern : utf8.MayTerms)
            if (PatternPossibleIn(pattern, page)) out.MayTerms.push_back(pattern);
        // An empty may list demands nothing, so if every may pattern was dropped, going on would
        // let through lines that match none of them.
        if (!utf8.MayTerms.empty() && out.MayTerms.empty()) return false;
        for (const std::string& pattern : utf8.ExcludeTerms)
            if (PatternPossibleIn(pattern, page)) out.ExcludeTerms.push_back(pattern);
    }
    for (const std::string& term : utf8.MustTerms) {
        if (utf8.Regex) break;
        if (!EncodeFromUtf8(page, term, bytes)) return false;
        out.MustTerms.push_back(bytes);
    }
    if (!utf8.Regex) {
        for (const std::string& term : utf8.MayTerms)
            if (EncodeFromUtf8(page, term, bytes)) out.MayTerms.push_back(bytes);
        if (!utf8.MayTerms.empty() && out.MayTerms.empty()) return false;
        // An exclude term without bytes in the page can rule out no line, so it is left out and
        // the request still holds.
        for (const std::string& term : utf8.ExcludeTerms)
            if (EncodeFromUtf8(page, term, bytes)) out.ExcludeTerms.push_back(bytes);
    }
    for (const SearchRequest& within : utf8.Within) {
        out.Within.emplace_back();
        // A line must pass every enclosing request, so one that cannot be met fails the whole.
        if (!EncodeRequest(within, page, out.Within.back())) return false;
    }
    return true;
}

// The pointer refers into utf8 and lasts only as long as its lists stay unchanged. A term found
// here need not make EncodeRequest fail: one may term of two can be dropped. Within and the column
// conditions are not looked at.
const std::string* FirstTermOutside(const SearchRequest& utf8, CodePageId page) {
    std::string bytes;
    for (const auto* terms : {&utf8.MayTerms, &utf8.MustTerms, &utf8.ExcludeTerms})
        for (const std::string& term : *terms)
            if (utf8.Regex ? !PatternPossibleIn(term, page) : !EncodeFromUtf8(page, term, bytes))
                return &term;
    return nullptr;
}

}  // namespace tallyrook
