/*
 * Splits a request into may, must and exclude terms, then decides from them whether a line is
 * kept, or puts them into a sentence. RefParse calls RefGetSearchWord in a loop, pos carrying the
 * place from term to term. RefKeeps needs the same caseSensitive as RefParse, since terms are
 * lowered at parsing and lines at matching.
 */
#pragma once
// The request language and the line test read as plainly as they are
// written: one term at a time by 1-based positions, and a byte-by-byte search
// for each term. Slow and obviously right; the fast engine is checked
// against it.

#include <string>
#include <vector>

#include "FuzzSupport.h"

namespace tallyrook::fuzz {

enum RefKind { kMay = 0, kMust = 1, kQuoted = 2, kExclude = 3 };

inline bool RefMarker(int c) {
    return c == '+' || c == '&' || c == '!';
}

// One term from the 1-based position pos (0 counts as 1); positions past the
// end hold no character (-1).
inline void RefGetSearchWord(const std::string& text, size_t& pos, int& kind, std::string& word) {
    auto at = [&](size_t k) -> int {
        // The cast keeps a byte FF at 255, apart from the -1 that means no character.
        return k >= 1 && k <= text.size() ? static_cast<unsigned char>(text[k - 1]) : -1;
    };
    word.clear();
    kind = kMay;
    int saved = kMay;
    size_t i = pos == 0 ? 1 : pos;
    if (text.empty()) return;
    if (at(i) == '+') kind = kMay;
    if (at(i) == '&') kind = kMust;
    if (at(i) == '!') kind = kExclude;
    // Remembers the marker's kind, as kQuoted may overwrite it: &"a b" gives the word a b, kind
    // kMust and pos 7.
    if (kind != kMay) saved = kind;
    if (at(i) == '"' || at(i + 1) == '"') kind = kQuoted;
    // Skips a whole run of markers, though only the first one set the kind: !&a is an exclude
    // term.
    while (RefMarker(at(i)))
        ++i;
    if (i <= text.size()) {
        if (at(i) == '"') {
            ++i;
            // An unclosed quote takes the rest of the text, markers included.
            while (i <= text.size() && at(i) != '"')
                word += text[i++ - 1];
        }
        while (i <= text.size() && !RefMarker(at(i)) && at(i) != '"')
            word += text[i++ - 1];
    }
    if (at(i) == '"' && kind == kQuoted) ++i;
    if (kind == kQuoted) kind = saved;
    pos = i;
}

// Folds ASCII letters only; bytes of other alphabets stay as they are.
inline char RefLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

struct RefRequest {
    std::vector<std::string> may, must, exclude;
};

inline RefRequest RefParse(const std::string& text, bool caseSensitive) {
    RefRequest r;
    size_t pos = 0;
    // Reads to the very end of the string.
    while (!text.empty() && pos <= text.size()) {
        const size_t start = pos == 0 ? 1 : pos;
        int kind;
        std::string word;
        RefGetSearchWord(text, pos, kind, word);
        FUZZ_CHECK(pos > start, "the reference parser stood still");
        // Empty words, as from "" or a marker at the end, are dropped; RefHas would find an empty
        // term in every line.
        if (word.empty()) continue;
        if (!caseSensitive)
            for (char& c : word)
                c = RefLower(c);
        if (kind == kMust)
            r.must.push_back(word);
        else if (kind == kExclude)
            r.exclude.push_back(word);
        else
            r.may.push_back(word);
    }
    return r;
}

inline bool RefHas(const std::string& line, const std::string& term) {
    // Adding instead of subtracting keeps the unsigned sizes from wrapping when the term is longer
    // than the line.
    for (size_t i = 0; i + term.size() <= line.size(); ++i)
        if (line.compare(i, term.size(), term) == 0) return true;
    return false;
}

inline bool RefKeeps(const RefRequest& r, std::string line, bool caseSensitive) {
    if (!caseSensitive)
        for (char& c : line)
            c = RefLower(c);
    // One may term is enough, while every must term is needed; with no terms at all each line is
    // kept.
    if (!r.may.empty()) {
        bool any = false;
        for (const std::string& t : r.may)
            any = any || RefHas(line, t);
        if (!any) return false;
    }
    for (const std::string& t : r.must)
        if (!RefHas(line, t)) return false;
    for (const std::string& t : r.exclude)
        if (RefHas(line, t)) return false;
    return true;
}

// Needs at least one term, as the closing quote comes with the last.
inline std::string RefList(const std::vector<std::string>& terms) {
    std::string out = "\"";
    for (size_t i = 0; i < terms.size(); ++i)
        out += terms[i] + (i + 1 < terms.size() ? "\", \"" : "\"");
    return out;
}

inline std::string RefDescribe(const RefRequest& r) {
    if (r.may.empty() && r.must.empty() && r.exclude.empty()) return "Getting all records:";
    std::string out = "Searching records where";
    if (!r.may.empty()) out += " may bee: " + RefList(r.may) + (r.must.empty() ? "" : " and");
    if (!r.must.empty()) out += " must bee: " + RefList(r.must);
    if (!r.exclude.empty()) out += " exclude: " + RefList(r.exclude);
    return out;
}

}  // namespace tallyrook::fuzz
