#pragma once
// The search request language: terms a line may, must or must not hold.

#include <string>
#include <string_view>
#include <vector>

#include "base/Ascii.h"
#include "base/CodePages.h"
#include "engine/ValueSet.h"

namespace tallyrook {

enum class TermKind : int { May = 0, Must = 1, Quoted = 2, Exclude = 3 };

// Reads one term of Text from the 1-based position Pos (0 counts as 1) and
// leaves Pos on the first character not consumed. Word may come back empty.
void GetSearchWord(std::string_view Text, size_t& Pos, TermKind& Kind, std::string& Word);

// A line holds Value as the whole text of its column Column (a value chosen
// among the counts of a column).
struct ColumnValue {
    int Column = 0;
    std::string Value;
};

struct SearchRequest {
    std::vector<std::string> MayTerms;
    std::vector<std::string> MustTerms;
    std::vector<std::string> ExcludeTerms;
    // A line is kept only when each of these stands in it, byte for byte
    // whatever the case rule; Separator cuts the line into columns.
    std::vector<ColumnValue> ColumnValues;
    // A line is kept only when each of these columns' text is one of its
    // set's values, byte for byte whatever the case rule.
    std::vector<ColumnSet> ColumnSets;
    char Separator = '\t';
    bool CaseSensitive = true;
    // The terms are regular expressions (engine/RegexTerms.h), kept as typed
    // in UTF-8 and never folded; Page is the code page of the lines they are
    // matched against, which their characters are put into.
    bool Regex = false;
    CodePageId Page = CodePageId::Utf8;
    // A line is kept only when it also passes each of these: the requests of
    // the results this one refines, outermost first.
    std::vector<SearchRequest> Within;

    bool HasTerms() const {
        if (!MayTerms.empty() || !MustTerms.empty() || !ExcludeTerms.empty() ||
            !ColumnValues.empty() || !ColumnSets.empty())
            return true;
        for (const SearchRequest& w : Within)
            if (w.HasTerms()) return true;
        return false;
    }
};

// Cuts the whole search string into terms; with case sensitivity off the terms
// are stored with A..Z folded to a..z. With regex every term is a regular
// expression, stored as it stands (the case rule is applied when it is built).
SearchRequest ParseRequest(std::string_view searchString, bool caseSensitive, bool regex = false);

}  // namespace tallyrook
