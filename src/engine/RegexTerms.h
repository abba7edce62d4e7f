#pragma once
// Regular-expression terms: a request whose terms are patterns (SearchRequest::
// Regex). Only this file's source sees the regex engines: the scan engine
// (many patterns in one database, matched over a whole region of lines at
// once, in time linear in the bytes) and the checker (the same patterns one
// line at a time on processors the scan engine cannot run on, and the spans a
// window marks).
//
// The syntax accepted, the same for both engines:
//   literal characters; \ before any ASCII character that is not a letter or
//   digit takes it as it stands; \t, \xHH and \x{H...} (a code point)
//   .            any character of the line
//   [abc] [a-z] [^...]   classes; \d \w \s \D \W \S inside or outside them
//   ^ $          the line's start and end (a CR of a CR LF line end is not part
//                of the line); \b \B a word boundary (ASCII letters, digits
//                and _ are word characters), none
//   (...) (?:...)  groups;  a|b  alternatives
//   * + ? {n} {n,} {n,m}  repeats (n, m at most 1000), each maybe followed by ?
// A line is matched alone: nothing matches a line end. With case sensitivity
// off, A..Z match a..z and nothing else is folded. Patterns are UTF-8 text; a
// character stands for its bytes in the lines' code page (one byte in a
// single-byte page, its UTF-8 form in UTF-8), and a character the page has no
// byte for matches nothing there.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/CodePages.h"
#include "engine/RequestLanguage.h"

namespace tallyrook {

struct PatternError {
    size_t Position = 0;  // 1-based, in characters of the pattern
    std::string Message;
};

// Whether the pattern is accepted; the first fault otherwise.
std::optional<PatternError> CheckPattern(std::string_view pattern);

// The first pattern of a regex request (or of one it lies within) that is not
// accepted, or that the engine cannot build, described as a sentence naming
// the pattern and the position; empty when all are fine.
std::string CheckRequestPatterns(const SearchRequest& request);

// Whether some line in `page` could hold a match of an accepted pattern (each
// of its required characters has bytes there).
bool PatternPossibleIn(std::string_view pattern, CodePageId page);

// The literals every match of an accepted pattern must hold, in the bytes of
// `page`: each inner list is a choice (one of its strings stands in the
// match), and every choice must be met. Empty when no literal is required.
std::vector<std::vector<std::string>> RequiredLiterals(std::string_view pattern, CodePageId page);

class RegexTerms {
  public:
    // The patterns of a regex request (its own terms, not those of Within),
    // built for request.Page. Null with a message when the checker refuses
    // one; what the scan engine refuses (a ^ inside a pattern, its own size
    // limits) the checker does alone.
    static std::shared_ptr<const RegexTerms> Make(const SearchRequest& request, std::string& error);
    ~RegexTerms();
    RegexTerms(const RegexTerms&) = delete;
    RegexTerms& operator=(const RegexTerms&) = delete;

    // Whether the text of one line (no line end in it) passes the patterns:
    // one may pattern matches (if any), every must pattern does, no exclude
    // pattern does.
    bool LineMatches(std::string_view text) const;

    // Whether ScanRegion can serve: the scan engine runs here and no pattern
    // can match an empty text.
    bool ScansRegions() const { return scansRegions_; }
    struct LineHit {
        uint32_t Start;  // the line's first byte in the region
        uint32_t End;    // its LF
        bool Passes;     // its bytes up to End pass the patterns
    };
    // Every line of a region of whole lines (each ending with LF, no lone CR
    // and no zero byte) in which some pattern matches, in order. A line not
    // among them passes only when PassesWithoutMatch().
    void ScanRegion(const char* data, size_t len, std::vector<LineHit>& hits) const;
    bool PassesWithoutMatch() const { return mayCount_ == 0 && mustCount_ == 0; }
    // Whether a line's text may decide otherwise than its bytes in a region
    // when it is cut to its longest length: some pattern looks at the line's
    // end or a word boundary. Such a scan must look at every long line.
    bool EndSensitive() const { return endSensitive_; }

    // The spans [start, end) of the text that the may and must patterns
    // match, leftmost first, not overlapping, at most `limit` of them.
    void FindMatches(std::string_view text, std::vector<std::pair<size_t, size_t>>& spans,
                     size_t limit = 256) const;

  private:
    RegexTerms();
    struct Engines;
    std::unique_ptr<Engines> engines_;
    uint32_t mayCount_ = 0, mustCount_ = 0, excludeCount_ = 0;
    bool scansRegions_ = false;
    bool endSensitive_ = false;
    bool impossible_ = false;  // a must pattern cannot match in the page

    friend struct RegexRegionScan;
};

// For tests: regex terms made after this use the checker alone (as on a
// processor the scan engine cannot run on) while on is true.
void ForceRegexChecker(bool on);

}  // namespace tallyrook
