/*
 * Cuts a search string into terms and sorts them into the may, must and exclude lists of a
 * request. ParseRequest calls GetSearchWord over the same text until it is used up; the 1-based
 * position is all that carries over between calls. Terms end only at + & ! or a quote, so a blank
 * is part of a term.
 */
#include "engine/RequestLanguage.h"

namespace tallyrook {
namespace {

bool IsMarker(int c) {
    return c == '+' || c == '&' || c == '!';
}

// Character at 1-based position k, or -1 past either end.
int CharAt(std::string_view text, size_t k) {
    // The -1 equals no marker and no quote, so GetSearchWord can look at i + 1 without a bounds
    // test.
    return k >= 1 && k <= text.size() ? static_cast<unsigned char>(text[k - 1]) : -1;
}

}  // namespace

void GetSearchWord(std::string_view Text, size_t& Pos, TermKind& Kind, std::string& Word) {
    Word.clear();
    Kind = TermKind::May;
    TermKind saved = TermKind::May;
    size_t i = Pos == 0 ? 1 : Pos;
    // Pos is not moved here, so a caller looping over Pos must test for empty text itself.
    if (Text.empty()) return;

    // The first character alone decides the kind.
    switch (CharAt(Text, i)) {
        case '+':
            Kind = TermKind::May;
            break;
        case '&':
            Kind = TermKind::Must;
            break;
        case '!':
            Kind = TermKind::Exclude;
            break;
        default:
            break;
    }
    if (Kind != TermKind::May) saved = Kind;
    // With &"a b"+c, saved holds Must, the word is characters 3 to 5, Pos ends on 7 and Must is
    // put back as the kind.
    if (CharAt(Text, i) == '"' || CharAt(Text, i + 1) == '"') Kind = TermKind::Quoted;

    // The rest of a marker run is skipped without effect: !+a excludes a.
    while (IsMarker(CharAt(Text, i)))
        ++i;
    if (i <= Text.size()) {
        size_t from = i;
        if (CharAt(Text, i) == '"') {
            from = ++i;
            while (i <= Text.size() && CharAt(Text, i) != '"')
                ++i;
            Word.append(Text.substr(from - 1, i - from));
            from = i;
        }
        while (i <= Text.size()) {
            const int c = CharAt(Text, i);
            if (IsMarker(c) || c == '"') break;
            ++i;
        }
        if (i > from) Word.append(Text.substr(from - 1, i - from));
    }
    if (CharAt(Text, i) == '"' && Kind == TermKind::Quoted) ++i;
    if (Kind == TermKind::Quoted) Kind = saved;
    Pos = i;
}

SearchRequest ParseRequest(std::string_view searchString, bool caseSensitive, bool regex) {
    SearchRequest request;
    request.CaseSensitive = caseSensitive;
    request.Regex = regex;
    size_t pos = 0;
    TermKind kind;
    std::string word;
    // Every call consumes at least one character, so this reads to the very end.
    while (pos <= searchString.size() && !searchString.empty()) {
        GetSearchWord(searchString, pos, kind, word);
        if (word.empty()) continue;
        // Folding a pattern would turn \D into \d, its opposite.
        if (!caseSensitive && !regex) AsciiLowerBlock(word.data(), word.data(), word.size());
        switch (kind) {
            case TermKind::Must:
                request.MustTerms.push_back(word);
                break;
            case TermKind::Exclude:
                request.ExcludeTerms.push_back(word);
                break;
            default:
                request.MayTerms.push_back(word);
                break;
        }
    }
    return request;
}

}  // namespace tallyrook
