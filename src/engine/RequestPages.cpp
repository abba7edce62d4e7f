#include "engine/RequestPages.h"

namespace tallyrook {
namespace {

bool Encode(const std::string& term, CodePageId page, std::string& out) {
    out.clear();
    if (!IsSingleByte(page)) {
        out = term;
        return true;
    }
    return EncodeUtf32(page, DecodeUtf32(CodePageId::Utf8, term), out);
}

}  // namespace

bool EncodeRequest(const SearchRequest& utf8, CodePageId page, SearchRequest& out) {
    out = SearchRequest{};
    out.CaseSensitive = utf8.CaseSensitive;
    std::string bytes;
    for (const std::string& term : utf8.MustTerms) {
        if (!Encode(term, page, bytes)) return false;
        out.MustTerms.push_back(bytes);
    }
    for (const std::string& term : utf8.MayTerms)
        if (Encode(term, page, bytes)) out.MayTerms.push_back(bytes);
    if (!utf8.MayTerms.empty() && out.MayTerms.empty()) return false;
    for (const std::string& term : utf8.ExcludeTerms)
        if (Encode(term, page, bytes)) out.ExcludeTerms.push_back(bytes);
    return true;
}

const std::string* FirstTermOutside(const SearchRequest& utf8, CodePageId page) {
    std::string bytes;
    for (const auto* terms : {&utf8.MayTerms, &utf8.MustTerms, &utf8.ExcludeTerms})
        for (const std::string& term : *terms)
            if (!Encode(term, page, bytes)) return &term;
    return nullptr;
}

}  // namespace tallyrook
