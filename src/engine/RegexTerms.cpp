/*
 * Turns regular expressions into byte patterns for a code page and tests log lines against them.
 * Parser reads a pattern into a list of nodes, and Writer puts these out as text for the engines,
 * its characters already in the page's bytes. RegexTerms::Make numbers the patterns may, must,
 * exclude, and that order tells the later steps what a match means. PCRE2 is the checker for
 * single lines and finds the spans; where Hyperscan is built in and takes the patterns, it tests
 * lines and scans whole regions. Scratch memory belongs to each thread, so finished terms hold no
 * match state.
 */
#include "engine/RegexTerms.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <unordered_map>

// PCRE2 wants the code unit width defined before its header is read; 8 makes the plain names, such
// as pcre2_compile, work on bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#if defined(TALLYROOK_HAVE_HYPERSCAN)
#include <hs.h>
#endif

namespace tallyrook {
namespace {

std::atomic<bool> forceChecker{false};

constexpr char32_t kMaxCodePoint = 0x10FFFF;
// The message in ParseRepeat spells out 1000, so the two must change together.
constexpr int kMaxRepeat = 1000;
// What a pattern may grow to once its repeats are written out, in characters
// and classes; past it the pattern is refused as too large.
constexpr size_t kMaxWeight = 50000;
// Parsing, writing and the walks over the nodes recurse for each nested group, so this bounds how
// much stack a pattern can use.
constexpr int kMaxDepth = 200;

using Ranges = std::vector<std::pair<char32_t, char32_t>>;

// Sorts the ranges and joins those that overlap or touch, so a..c and d..f become a..f. Complement
// relies on the result being in order and disjoint.
void Normalise(Ranges& r) {
    std::sort(r.begin(), r.end());
    Ranges out;
    for (const auto& x : r) {
        if (!out.empty() && x.first <= out.back().second + 1)
            out.back().second = std::max(out.back().second, x.second);
        else
            out.push_back(x);
    }
    r.swap(out);
}

// Walks the gaps between the sorted ranges, with next as the first code point not yet accounted
// for. For 0..9 it gives U+0000../ and :..U+10FFFF; for no ranges it gives one range over all code
// points.
Ranges Complement(const Ranges& in) {
    Ranges r = in;
    Normalise(r);
    Ranges out;
    char32_t next = 0;
    for (const auto& x : r) {
        // A gap exists only when x.first is above next, so x.first is at least 1 here and the
        // subtraction cannot wrap.
        if (x.first > next) out.push_back({next, x.first - 1});
        next = x.second + 1;
    }
    if (next <= kMaxCodePoint) out.push_back({next, kMaxCodePoint});
    return out;
}

// A..Z and a..z each take the other case too.
void FoldAscii(Ranges& r) {
    // Visits only the ranges given, not those it adds behind them. lo and hi are copies because
    // push_back may move the storage. Y..b adds y..z from its upper-case part and A..B from its
    // lower-case part.
    const size_t n = r.size();
    for (size_t k = 0; k < n; ++k) {
        const auto [lo, hi] = r[k];
        const char32_t ulo = std::max<char32_t>(lo, 'A'), uhi = std::min<char32_t>(hi, 'Z');
        if (ulo <= uhi) r.push_back({ulo + 32, uhi + 32});
        const char32_t llo = std::max<char32_t>(lo, 'a'), lhi = std::min<char32_t>(hi, 'z');
        if (llo <= lhi) r.push_back({llo - 32, lhi - 32});
    }
    Normalise(r);
}

// Cuts each range with each range of the complement of `what`. Taking c from a..e leaves a..b and
// d..e.
Ranges Remove(const Ranges& from, const Ranges& what) {
    Ranges keep = Complement(what);
    Ranges out;
    for (const auto& a : from)
        for (const auto& b : keep) {
            const char32_t lo = std::max(a.first, b.first), hi = std::min(a.second, b.second);
            if (lo <= hi) out.push_back({lo, hi});
        }
    Normalise(out);
    return out;
}

// These three sets are ASCII only in every page, so \d takes no other script's digits, and \W, the
// complement of kWord, takes an accented letter.
const Ranges kDigits{{'0', '9'}};
const Ranges kWord{{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
// Tab to CR includes LF and CR, which WriteClass drops again because a line holds neither.
const Ranges kSpace{{'\t', '\r'}, {' ', ' '}};

// One piece of a pattern. kids holds indexes into the parser's node list, not pointers, because
// the list moves as it grows. Children are added before their parent, and a group leaves no node
// of its own.
struct Node {
    enum Kind : uint8_t {
        Empty,
        Literal,
        Class,
        LineStart,
        LineEnd,
        WordBoundary,
        NotWordBoundary,
        Concat,
        Alt,
        Repeat
    } kind = Empty;
    char32_t cp = 0;
    Ranges ranges;  // Class: what it takes before negation
    bool negated = false;
    std::vector<int> kids;
    int min = 0, max = 0;  // Repeat: max -1 = no bound
    bool lazy = false;
};

// Recursive descent: ParseAlt calls ParseConcat, that ParseRepeat, that ParseAtom, which goes back
// to ParseAlt for a group. The first error is kept and ends the loops; the methods still return a
// valid node index after it, so callers can pass it on. Call Parse once, and use Nodes and Root
// only when it returned no error.
class Parser {
  public:
    // Decoded to code points, so one step of i_ is one character and error positions count
    // characters, not bytes.
    explicit Parser(std::string_view pattern) : p_(DecodeUtf32(CodePageId::Utf8, pattern)) {}

    std::optional<PatternError> Parse() {
        root_ = ParseAlt(0);
        // Without an error, ParseAlt(0) stops only at the end or before a ')', so whatever is left
        // begins with a stray one.
        if (!error_ && i_ < p_.size()) Fail(i_, "')' without a '(' before it");
        if (!error_ && weight_ > kMaxWeight)
            Fail(0, "the pattern is too large (its repeats written out)");
        return error_;
    }
    const std::vector<Node>& Nodes() const { return nodes_; }
    int Root() const { return root_; }

  private:
    bool More() const { return i_ < p_.size(); }
    // The 0 given at the end equals none of the characters the parser compares with, so most tests
    // need no call of More first.
    char32_t Peek() const { return More() ? p_[i_] : 0; }
    // Turns an index from 0 into a position from 1. A later error is dropped, as it may be no more
    // than a result of the first.
    void Fail(size_t at, std::string message) {
        if (!error_) error_ = PatternError{at + 1, std::move(message)};
    }
    int Add(Node n) {
        nodes_.push_back(std::move(n));
        return static_cast<int>(nodes_.size() - 1);
    }

    // A lone branch is returned as it is, without an Alt node around it. In "a|" the second branch
    // is an Empty node, so the pattern can also match nothing.
    int ParseAlt(int depth) {
        if (depth > kMaxDepth) {
            Fail(i_, "groups are nested too deeply");
            return Add({});
        }
        std::vector<int> alts{ParseConcat(depth)};
        while (!error_ && Peek() == '|') {
            ++i_;
            alts.push_back(ParseConcat(depth));
        }
        if (alts.size() == 1) return alts[0];
        Node n;
        n.kind = Node::Alt;
        n.kids = std::move(alts);
        return Add(std::move(n));
    }

    // Stops before '|' and ')', leaving them for ParseAlt and for the group in ParseAtom. No
    // pieces give an Empty node, and one piece is returned without a Concat around it.
    int ParseConcat(int depth) {
        Node n;
        n.kind = Node::Concat;
        while (!error_ && More() && Peek() != '|' && Peek() != ')')
            n.kids.push_back(ParseRepeat(depth));
        if (n.kids.empty()) return Add({});
        if (n.kids.size() == 1) return n.kids[0];
        return Add(std::move(n));
    }

    // Reads digits and leaves value untouched when there are none. The sum is held at 100000, far
    // above kMaxRepeat, so a long row of digits cannot overflow and is still refused as too large.
    bool ReadNumber(int& value) {
        if (!More() || Peek() < '0' || Peek() > '9') return false;
        long v = 0;
        while (More() && Peek() >= '0' && Peek() <= '9') {
            v = std::min<long>(v * 10 + (Peek() - '0'), 100000);
            ++i_;
        }
        value = static_cast<int>(v);
        return true;
    }

    int ParseRepeat(int depth) {
        // Kept because the node alone does not tell whether the atom was written as a group.
        const size_t atomAt = i_;
        const size_t weightBefore = weight_;
        int atom = ParseAtom(depth);
        bool repeated = false;
        // An atom that adds no weight, such as (^), counts as 1, so that repeating it still costs
        // something.
        const size_t atomWeight = std::max<size_t>(1, weight_ - weightBefore);
        while (!error_ && More()) {
            const char32_t c = Peek();
            int min, max;
            const size_t at = i_;
            if (c == '*') {
                min = 0, max = -1;
                ++i_;
            } else if (c == '+') {
                min = 1, max = -1;
                ++i_;
            } else if (c == '?') {
                min = 0, max = 1;
                ++i_;
            } else if (c == '{') {
                ++i_;
                // The lower bound is required: {,5} is refused here. A missing upper bound after
                // the comma becomes -1, so {2,} gives min 2 and max -1, and {2} gives 2 and 2.
                if (!ReadNumber(min)) {
                    Fail(at,
                         "'{' must start a repeat such as {2}, {2,} or {2,5}; write \\{ for the "
                         "character");
                    break;
                }
                max = min;
                if (Peek() == ',') {
                    ++i_;
                    if (!ReadNumber(max)) max = -1;
                }
                if (Peek() != '}') {
                    Fail(i_, "a repeat {n,m} is not closed with '}'");
                    break;
                }
                ++i_;
                if (min > kMaxRepeat || max > kMaxRepeat) {
                    Fail(at, "a repeat count above 1000");
                    break;
                }
                if (max >= 0 && max < min) {
                    Fail(at, "a repeat {n,m} with m less than n");
                    break;
                }
            } else {
                break;
            }
            const Node::Kind k = nodes_[atom].kind;
            // Catches a second repeat on the same atom, as in a{2}{3}. (a{2}){3} passes, since the
            // group's inside is read by another call with its own flag.
            if (repeated) {
                Fail(at, "a repeat of a repeat: put the first in a group");
                break;
            }
            // Refuses ^* or \b+, but lets (^)* through. ParseAtom hands back a group's inner node
            // itself, so only the '(' at atomAt tells the two apart.
            if (p_[atomAt] != '(' && (k == Node::LineStart || k == Node::LineEnd ||
                                      k == Node::WordBoundary || k == Node::NotWordBoundary)) {
                Fail(at, "nothing to repeat before it");
                break;
            }
            bool lazy = false;
            // The '?' belongs to the repeat just read and has to be taken here; left for the next
            // round it would be refused as a repeat of a repeat.
            if (Peek() == '?') {
                lazy = true;
                ++i_;
            } else if (Peek() == '+') {
                Fail(i_, "possessive repeats are not supported");
                break;
            }
            // Replaces the atom's single weight by that of its copies: (ab){3} weighs 2 * 3 = 6.
            // Without an upper bound it counts min + 1 copies, so a{2,} weighs 3.
            weight_ = weightBefore + atomWeight * static_cast<size_t>(max < 0 ? min + 1 : max);
            Node n;
            n.kind = Node::Repeat;
            n.kids = {atom};
            n.min = min;
            n.max = max;
            n.lazy = lazy;
            atom = Add(std::move(n));
            repeated = true;
        }
        return atom;
    }

    // After a backslash: a class escape into ranges (true), or a character.
    bool ReadEscape(size_t at, char32_t& cp, Ranges& cls) {
        // A false return means either a character in cp or an error, so a caller that goes on to
        // use cp has to look at error_. ParseClass does so at once; ParseAtom adds a node
        // regardless, and Parse then returns the error.
        if (!More()) {
            Fail(at, "a '\\' at the end of the pattern");
            return false;
        }
        const char32_t c = p_[i_++];
        switch (c) {
            case 'd':
                cls = kDigits;
                return true;
            case 'D':
                cls = Complement(kDigits);
                return true;
            case 'w':
                cls = kWord;
                return true;
            case 'W':
                cls = Complement(kWord);
                return true;
            case 's':
                cls = kSpace;
                return true;
            case 'S':
                cls = Complement(kSpace);
                return true;
            case 't':
                cp = '\t';
                return false;
            case 'n':
            case 'r':
                Fail(at, "a line holds no line end: \\n and \\r match nothing");
                return false;
            // The number is a code point, not a byte: \xe9 is U+00E9 and is later written as the
            // byte or bytes that character has in the page.
            case 'x': {
                char32_t v = 0;
                auto hex = [](char32_t h) -> int {
                    if (h >= '0' && h <= '9') return static_cast<int>(h - '0');
                    if (h >= 'a' && h <= 'f') return static_cast<int>(h - 'a' + 10);
                    if (h >= 'A' && h <= 'F') return static_cast<int>(h - 'A' + 10);
                    return -1;
                };
                if (Peek() == '{') {
                    ++i_;
                    int digits = 0;
                    // Seven hexadecimal digits fill 28 bits, so v cannot overflow before it is
                    // compared with kMaxCodePoint. An eighth digit stays unread and fails the test
                    // for '}'.
                    while (More() && hex(Peek()) >= 0 && digits < 7) {
                        v = v * 16 + static_cast<char32_t>(hex(p_[i_++]));
                        ++digits;
                    }
                    if (!digits || Peek() != '}' || v > kMaxCodePoint ||
                        (v >= 0xD800 && v <= 0xDFFF)) {
                        Fail(at, "\\x{...} must hold a code point in hexadecimal, at most 10FFFF");
                        return false;
                    }
                    ++i_;
                } else {
                    for (int k = 0; k < 2; ++k) {
                        if (hex(Peek()) < 0) {
                            Fail(at, "\\x must be followed by two hexadecimal digits or {...}");
                            return false;
                        }
                        v = v * 16 + static_cast<char32_t>(hex(p_[i_++]));
                    }
                }
                if (v == '\n' || v == '\r') {
                    Fail(at, "a line holds no line end: \\n and \\r match nothing");
                    return false;
                }
                cp = v;
                return false;
            }
            default:
                // A backslash before ASCII punctuation or a blank makes it plain, as in \. or \[.
                // Letters and digits are refused instead of being taken as themselves, because
                // elsewhere they have a special meaning.
                if (c < 0x80 && !std::isalnum(static_cast<int>(c))) {
                    cp = c;
                    return false;
                }
                Fail(at, "unknown escape \\" + Utf8Of(c) +
                             " (back-references, \\Q..\\E, Unicode properties and the like are not "
                             "supported)");
                return false;
        }
    }

    static std::string Utf8Of(char32_t c) {
        std::string s;
        EncodeUtf32(CodePageId::Utf8, std::u32string_view(&c, 1), s);
        return s;
    }

    // Called with the '[' already read. Collects single characters, ranges and class escapes into
    // one node; negation is only noted here and is applied by WriteClass, after case folding.
    int ParseClass() {
        const size_t open = i_ - 1;
        Node n;
        n.kind = Node::Class;
        if (Peek() == '^') {
            n.negated = true;
            ++i_;
        }
        bool first = true;
        for (;;) {
            if (!More()) {
                Fail(open, "'[' is not closed with ']'");
                return Add({});
            }
            const size_t at = i_;
            char32_t c = p_[i_++];
            // A ']' right after '[' or '[^' is an ordinary member, so []a] takes ']' and 'a'.
            if (c == ']' && !first) break;
            first = false;
            if (c == '[' && Peek() == ':') {
                Fail(at, "POSIX classes such as [:alpha:] are not supported");
                return Add({});
            }
            char32_t lo = c;
            if (c == '\\') {
                Ranges cls;
                if (ReadEscape(at, lo, cls)) {
                    n.ranges.insert(n.ranges.end(), cls.begin(), cls.end());
                    // Skips the range test below, so in [\d-x] the '-' is read next as a plain
                    // character.
                    continue;
                }
                if (error_) return Add({});
            }
            char32_t hi = lo;
            // A '-' just before the closing ']' is a member, not a range: [a-] takes 'a' and '-'.
            if (Peek() == '-' && i_ + 1 < p_.size() && p_[i_ + 1] != ']') {
                const size_t dash = i_;
                ++i_;
                const size_t hiAt = i_;
                hi = p_[i_++];
                if (hi == '\\') {
                    Ranges cls;
                    if (ReadEscape(hiAt, hi, cls)) {
                        Fail(dash, "a range cannot end with a class such as \\d");
                        return Add({});
                    }
                    if (error_) return Add({});
                }
                if (hi < lo) {
                    Fail(dash, "a range whose end comes before its start");
                    return Add({});
                }
            }
            n.ranges.push_back({lo, hi});
        }
        Normalise(n.ranges);
        // A class counts as one however many characters it takes, just as a literal does.
        ++weight_;
        return Add(std::move(n));
    }

    int ParseAtom(int depth) {
        const size_t at = i_;
        const char32_t c = p_[i_++];
        Node n;
        switch (c) {
            case '(': {
                if (Peek() == '?') {
                    if (i_ + 1 < p_.size() && p_[i_ + 1] == ':') {
                        i_ += 2;
                    } else {
                        Fail(at,
                             "only (...) and (?:...) groups are supported (no look-arounds or "
                             "options)");
                        return Add({});
                    }
                }
                // Both kinds of group only bind; nothing is captured, so the inner node stands for
                // the whole group.
                const int inner = ParseAlt(depth + 1);
                if (error_) return inner;
                if (Peek() != ')') {
                    Fail(at, "'(' is not closed with ')'");
                    return inner;
                }
                ++i_;
                return inner;
            }
            case ')':
                Fail(at, "')' without a '(' before it");
                return Add({});
            case '[':
                return ParseClass();
            case '.':
                n.kind = Node::Class;
                n.negated = true;
                // Only the line feed is named here; WriteClass takes the CR out as well.
                n.ranges = {{'\n', '\n'}};
                ++weight_;
                return Add(std::move(n));
            case '^':
                n.kind = Node::LineStart;
                return Add(std::move(n));
            case '$':
                n.kind = Node::LineEnd;
                return Add(std::move(n));
            case '*':
            case '+':
            case '?':
                Fail(at, "nothing to repeat before it");
                return Add({});
            case '{':
                Fail(at, "nothing to repeat before it; write \\{ for the character");
                return Add({});
            case '\\': {
                // Handled before ReadEscape, which knows no \b or \B. Inside a class they
                // therefore end as unknown escapes.
                if (Peek() == 'b' || Peek() == 'B') {
                    n.kind = p_[i_++] == 'b' ? Node::WordBoundary : Node::NotWordBoundary;
                    return Add(std::move(n));
                }
                char32_t cp = 0;
                Ranges cls;
                if (ReadEscape(at, cp, cls)) {
                    n.kind = Node::Class;
                    n.ranges = std::move(cls);
                    Normalise(n.ranges);
                } else {
                    n.kind = Node::Literal;
                    n.cp = cp;
                }
                ++weight_;
                return Add(std::move(n));
            }
            default:
                n.kind = Node::Literal;
                n.cp = c;
                ++weight_;
                return Add(std::move(n));
        }
    }

    std::u32string p_;
    size_t i_ = 0;
    std::vector<Node> nodes_;
    int root_ = -1;
    // Characters and classes with the repeats multiplied out, compared with kMaxWeight at the end
    // of Parse.
    size_t weight_ = 0;
    std::optional<PatternError> error_;
};

// ---- Writing a parsed pattern for the engines, in a page's bytes ----

void AppendByte(std::string& out, unsigned b) {
    // Only ASCII letters and digits go out as themselves. The rest becomes \xNN, so no byte of a
    // literal can be read as an operator, and a zero byte becomes text that fits a C string.
    static const char kHex[] = "0123456789abcdef";
    if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
        out += static_cast<char>(b);
        return;
    }
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

// A class of bytes, as [..]; empty when it holds none.
std::string ByteClass(const bool (&set)[256]) {
    // Runs of set bytes become ranges. A lone byte is returned without brackets, and two
    // neighbours are written side by side: 'a' and 'b' give [ab], while a to c gives [a-c].
    std::string out;
    int count = 0, only = -1;
    for (unsigned b = 0; b < 256;) {
        if (!set[b]) {
            ++b;
            continue;
        }
        unsigned e = b;
        while (e + 1 < 256 && set[e + 1])
            ++e;
        AppendByte(out, b);
        if (e > b) {
            if (e > b + 1) out += '-';
            AppendByte(out, e);
        }
        count += static_cast<int>(e - b + 1);
        only = static_cast<int>(b);
        b = e + 1;
    }
    if (count == 0) return {};
    if (count == 1) {
        std::string one;
        AppendByte(one, static_cast<unsigned>(only));
        return one;
    }
    return "[" + out + "]";
}

// The UTF-8 forms of the code points lo..hi as sequences of byte ranges (the
// usual split: each sequence's bytes after the first span whole ranges).
void Utf8Sequences(char32_t lo, char32_t hi,
                   std::vector<std::vector<std::pair<uint8_t, uint8_t>>>& out) {
    static const char32_t kLimits[] = {0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
    // Split at the length boundaries first.
    for (int len = 1; len <= 4; ++len) {
        // Clips lo..hi to the code points whose UTF-8 form has len bytes: U+0070..U+0090 is
        // handled as U+0070..U+007F and U+0080..U+0090.
        const char32_t bottom = len == 1 ? 0 : kLimits[len - 2] + 1;
        const char32_t top = kLimits[len - 1];
        const char32_t a = std::max(lo, bottom), b = std::min(hi, top);
        if (a > b) continue;
        struct Rec {
            static void Go(char32_t a, char32_t b, int len,
                           std::vector<std::vector<std::pair<uint8_t, uint8_t>>>& out) {
                // Splits until the bytes after the first differing one span 80..BF in full. With
                // len 2, U+00E9..U+0142 is cut after U+00FF because its start is not at a block of
                // 64, and then before U+0140 because its end does not fill one. The result is C3
                // A9-BF, C4 80-BF and C5 80-82.
                for (int k = 1; k < len; ++k) {
                    const char32_t m = (char32_t{1} << (6 * k)) - 1;
                    if ((a & ~m) != (b & ~m)) {
                        if ((a & m) != 0) {
                            Go(a, a | m, len, out);
                            Go((a | m) + 1, b, len, out);
                            return;
                        }
                        if ((b & m) != m) {
                            Go(a, (b & ~m) - 1, len, out);
                            Go(b & ~m, b, len, out);
                            return;
                        }
                    }
                }
                // Both ends now have forms of equal length, so pairing their bytes one by one
                // gives exactly the code points between them.
                std::string ea, eb;
                const char32_t ca = a, cb = b;
                EncodeUtf32(CodePageId::Utf8, std::u32string_view(&ca, 1), ea);
                EncodeUtf32(CodePageId::Utf8, std::u32string_view(&cb, 1), eb);
                std::vector<std::pair<uint8_t, uint8_t>> seq;
                for (size_t k = 0; k < ea.size(); ++k)
                    seq.push_back({static_cast<uint8_t>(ea[k]), static_cast<uint8_t>(eb[k])});
                out.push_back(std::move(seq));
            }
        };
        Rec::Go(a, b, len, out);
    }
}

// Writes nodes as pattern text over bytes, which lets the engines run without knowing of code
// pages, UTF-8 or letter case. It keeps a reference to the nodes, so the parser or list that owns
// them must outlive it.
class Writer {
  public:
    Writer(const std::vector<Node>& nodes, CodePageId page, bool fold)
        : nodes_(nodes), page_(page), fold_(fold) {
        // The reverse of the page's upper half, for looking up a literal's byte. Bytes below 0x80
        // are taken to be ASCII in each page and need no entry.
        if (IsSingleByte(page))
            for (unsigned b = 0x80; b < 256; ++b)
                byteOf_.emplace(SingleByteCodePoint(page, static_cast<unsigned char>(b)),
                                static_cast<uint8_t>(b));
    }

    // The bytes of a code point in the page; empty when it has none.
    std::string Bytes(char32_t cp) const {
        if (cp < 0x80) return std::string(1, static_cast<char>(cp));
        if (!IsSingleByte(page_)) {
            std::string s;
            EncodeUtf32(CodePageId::Utf8, std::u32string_view(&cp, 1), s);
            return s;
        }
        const auto it = byteOf_.find(cp);
        return it == byteOf_.end() ? std::string() : std::string(1, static_cast<char>(it->second));
    }

    // The node as the engines read it; nullopt when it can match nothing here.
    std::optional<std::string> Write(int id) const {
        const Node& n = nodes_[id];
        switch (n.kind) {
            case Node::Empty:
                return std::string();
            case Node::Literal: {
                // Without regard to case an ASCII letter is written as a class, 'k' as [Kk]. Other
                // letters, accented ones among them, match only as they stand.
                Ranges r{{n.cp, n.cp}};
                if (fold_ && n.cp < 0x80 && std::isalpha(static_cast<int>(n.cp)))
                    return WriteClass(r, false);
                const std::string b = Bytes(n.cp);
                if (b.empty()) return std::nullopt;
                std::string out;
                for (unsigned char c : b)
                    AppendByte(out, c);
                // The bytes of one character are grouped so that they stay together as a unit.
                return b.size() > 1 ? "(?:" + out + ")" : out;
            }
            case Node::Class:
                return WriteClass(n.ranges, n.negated);
            case Node::LineStart:
                return std::string("^");
            case Node::LineEnd:
                // A CR LF line end's CR stands before the LF in a region of lines.
                return std::string("(?:\\r?$)");
            case Node::WordBoundary:
                return std::string("\\b");
            case Node::NotWordBoundary:
                return std::string("\\B");
            case Node::Concat: {
                std::string out;
                // One piece without bytes in this page makes the whole sequence impossible.
                for (int k : n.kids) {
                    const std::optional<std::string> s = Write(k);
                    if (!s) return std::nullopt;
                    out += *s;
                }
                return out;
            }
            case Node::Alt: {
                std::string out;
                bool any = false, empty = false;
                // Branches that cannot match here are left out, and Alt is impossible only when
                // none remains. An empty branch is turned into a '?' behind the group, so "a||b"
                // is written (?:a|b)?.
                for (int k : n.kids) {
                    const std::optional<std::string> s = Write(k);
                    if (!s) continue;
                    if (s->empty()) {
                        empty = true;
                        continue;
                    }
                    if (any) out += '|';
                    out += *s;
                    any = true;
                }
                if (!any) return empty ? std::optional<std::string>(std::string()) : std::nullopt;
                return "(?:" + out + ")" + (empty ? "?" : "");
            }
            case Node::Repeat: {
                const std::optional<std::string> s = Write(n.kids[0]);
                // With a minimum of 0 an impossible atom can still be repeated no times, which
                // matches the empty text; with a higher one the repeat is impossible too.
                if (!s)
                    return n.min == 0 ? std::optional<std::string>(std::string()) : std::nullopt;
                // Any number of empty texts is one empty text, so the count can be dropped.
                if (s->empty()) return std::string();
                // Grouped so that the count applies to the whole atom and not just to its last
                // byte or class.
                std::string out = "(?:" + *s + ")";
                if (n.min == 0 && n.max < 0)
                    out += '*';
                else if (n.min == 1 && n.max < 0)
                    out += '+';
                else if (n.min == 0 && n.max == 1)
                    out += '?';
                else if (n.max < 0)
                    out += "{" + std::to_string(n.min) + ",}";
                else if (n.max == n.min)
                    out += "{" + std::to_string(n.min) + "}";
                else
                    out += "{" + std::to_string(n.min) + "," + std::to_string(n.max) + "}";
                if (n.lazy) out += '?';
                return out;
            }
        }
        return std::nullopt;
    }

  private:
    // Gives a class as alternatives over the page's bytes, or nullopt when none of its characters
    // exists there. A single-byte page needs one byte class; UTF-8 needs one for ASCII and byte
    // sequences for the rest.
    std::optional<std::string> WriteClass(const Ranges& given, bool negated) const {
        Ranges r = given;
        // Folding has to come before negation. [^a] without regard to case must refuse 'A' too;
        // folded afterwards, the 'A' left in the complement would bring 'a' back.
        if (fold_) FoldAscii(r);
        if (negated) r = Complement(r);
        // No line holds a line end, nor the CR of one.
        r = Remove(r, {{'\n', '\n'}, {'\r', '\r'}, {0xD800, 0xDFFF}});
        // By now the surrogates are out of r as well, since they have no UTF-8 form and
        // Utf8Sequences would otherwise have to encode them.
        bool bytes[256] = {};
        if (IsSingleByte(page_)) {
            for (const auto& [lo, hi] : r) {
                for (char32_t c = lo; c <= std::min<char32_t>(hi, 0x7F); ++c)
                    bytes[c] = true;
            }
            // Goes from byte to code point, so the work is bounded by 128 bytes times the ranges,
            // however wide a negated class is.
            for (unsigned b = 0x80; b < 256; ++b) {
                const char32_t cp = SingleByteCodePoint(page_, static_cast<unsigned char>(b));
                for (const auto& [lo, hi] : r)
                    if (cp >= lo && cp <= hi) bytes[b] = true;
            }
            const std::string cls = ByteClass(bytes);
            if (cls.empty()) return std::nullopt;
            return cls;
        }
        std::vector<std::string> alts;
        for (const auto& [lo, hi] : r)
            for (char32_t c = lo; c <= std::min<char32_t>(hi, 0x7F); ++c)
                bytes[c] = true;
        if (std::string ascii = ByteClass(bytes); !ascii.empty()) alts.push_back(std::move(ascii));
        // Characters from U+0080 up take several bytes, so each of their byte sequences becomes an
        // alternative of its own.
        std::vector<std::vector<std::pair<uint8_t, uint8_t>>> seqs;
        for (const auto& [lo, hi] : r)
            if (hi >= 0x80) Utf8Sequences(std::max<char32_t>(lo, 0x80), hi, seqs);
        for (const auto& seq : seqs) {
            std::string s;
            for (const auto& [a, b] : seq) {
                bool one[256] = {};
                for (unsigned x = a; x <= b; ++x)
                    one[x] = true;
                s += ByteClass(one);
            }
            alts.push_back(std::move(s));
        }
        if (alts.empty()) return std::nullopt;
        if (alts.size() == 1)
            return alts[0].size() > 4 && alts[0][0] != '[' ? "(?:" + alts[0] + ")" : alts[0];
        std::string out = "(?:";
        for (size_t k = 0; k < alts.size(); ++k) {
            if (k) out += '|';
            out += alts[k];
        }
        return out + ")";
    }

    const std::vector<Node>& nodes_;
    CodePageId page_;
    bool fold_;
    std::unordered_map<char32_t, uint8_t> byteOf_;
};

// Whether the node can match an empty text; the zero-width tests count as able.
bool Nullable(const std::vector<Node>& nodes, int id) {
    // Decides whether Make may build a region database: a pattern that matches the empty text
    // would match at each position, and OnMatch counts on a match having a last byte. Zero-width
    // tests count as empty, so "^" is nullable but "^a" is not.
    const Node& n = nodes[id];
    switch (n.kind) {
        case Node::Literal:
        case Node::Class:
            return false;
        case Node::Concat:
            return std::all_of(n.kids.begin(), n.kids.end(),
                               [&](int k) { return Nullable(nodes, k); });
        case Node::Alt:
            return std::any_of(n.kids.begin(), n.kids.end(),
                               [&](int k) { return Nullable(nodes, k); });
        case Node::Repeat:
            return n.min == 0 || Nullable(nodes, n.kids[0]);
        default:
            return true;
    }
}

// True when the answer can depend on where the text handed to the engine ends: $ asks for the end
// itself, and \b and \B look at the bytes on both sides. A leading ^ does not count.
bool LooksAtEnds(const std::vector<Node>& nodes) {
    return std::any_of(nodes.begin(), nodes.end(), [](const Node& n) {
        return n.kind == Node::LineEnd || n.kind == Node::WordBoundary ||
               n.kind == Node::NotWordBoundary;
    });
}

// ---- Required literals ----

using Choices = std::vector<std::vector<std::string>>;

// What NeedsOf knows of a node. Each list in `all` is met when a match holds at least one of its
// strings, and all lists must be met; an empty `all` demands nothing.
struct Needs {
    bool exact = false;  // the node matches exactly `text`
    std::string text;
    Choices all;  // else: each inner list a choice every match meets
};

// Brings both forms to one: an exact "ab" becomes a single list holding only "ab", and an exact
// empty text makes no demand.
Choices ChoicesOf(const Needs& n) {
    if (n.exact) return n.text.empty() ? Choices{} : Choices{{n.text}};
    return n.all;
}

// The choice whose shortest string is longest: the most telling one.
const std::vector<std::string>* BestChoice(const Choices& c) {
    // From {"ab"} and {"error", "warn"} it takes the second, whose shortest string has 4 bytes
    // against 2. Null when there is no list at all.
    const std::vector<std::string>* best = nullptr;
    size_t bestLen = 0;
    for (const auto& choice : c) {
        size_t shortest = SIZE_MAX;
        for (const std::string& s : choice)
            shortest = std::min(shortest, s.size());
        if (!best || shortest > bestLen) {
            best = &choice;
            bestLen = shortest;
        }
    }
    return best;
}

// Collects, from the leaves up, the strings a match cannot do without. It may demand too little
// but must not demand too much, since a line lacking a demanded string counts as no match. Text
// that cannot be pinned down, such as a class, therefore adds no demand.
Needs NeedsOf(const std::vector<Node>& nodes, int id, const Writer& w) {
    const Node& n = nodes[id];
    Needs out;
    switch (n.kind) {
        case Node::Literal:
            out.exact = true;
            out.text = w.Bytes(n.cp);
            return out;
        case Node::Class:
            return out;
        case Node::Concat: {
            // Joins neighbouring exact texts into one longer string. In ab\d+cd the digits end the
            // run, which leaves two lists, {"ab"} and {"cd"}. Zero-width tests are exact and
            // empty, so they do not break a run.
            std::string run;
            bool allExact = true;
            for (int k : n.kids) {
                const Needs kid = NeedsOf(nodes, k, w);
                if (kid.exact) {
                    run += kid.text;
                    continue;
                }
                allExact = false;
                if (!run.empty()) out.all.push_back({run});
                run.clear();
                out.all.insert(out.all.end(), kid.all.begin(), kid.all.end());
            }
            if (allExact) {
                out.exact = true;
                out.text = run;
                out.all.clear();
            } else if (!run.empty()) {
                out.all.push_back({run});
            }
            return out;
        }
        case Node::Alt: {
            // A match takes one branch, so the branches' best lists are pooled into a single list:
            // error|warn gives {"error", "warn"}.
            std::vector<std::string> choice;
            for (int k : n.kids) {
                if (!w.Write(k)) continue;  // a branch that matches nothing here
                const Choices c = ChoicesOf(NeedsOf(nodes, k, w));
                const std::vector<std::string>* best = BestChoice(c);
                // This branch can match without any known string, so the whole alternation demands
                // nothing.
                if (!best) return out;
                choice.insert(choice.end(), best->begin(), best->end());
            }
            if (!choice.empty()) out.all.push_back(std::move(choice));
            return out;
        }
        case Node::Repeat: {
            // May be repeated no times, so its text need not be there.
            if (n.min == 0) return out;
            const Needs kid = NeedsOf(nodes, n.kids[0], w);
            // A fixed count of an exact text is exact too: (ab){3} gives "ababab". The bound of
            // 256 bytes keeps nested repeats from building huge strings; beyond it, as for (ab)+,
            // the text is demanded just once.
            if (kid.exact && n.max == n.min && kid.text.size() * n.min <= 256) {
                out.exact = true;
                for (int k = 0; k < n.min; ++k)
                    out.text += kid.text;
                return out;
            }
            out.all = ChoicesOf(kid);
            return out;
        }
        default:  // empty, or a zero-width test
            out.exact = true;
            return out;
    }
}

struct Parsed {
    std::vector<Node> nodes;
    int root = -1;
};

// Copies the nodes out of the parser, so the result stands on its own when the parser is gone.
std::optional<Parsed> ParseOk(std::string_view pattern) {
    Parser parser(pattern);
    if (parser.Parse()) return std::nullopt;
    return Parsed{parser.Nodes(), parser.Root()};
}

std::string Sentence(std::string_view pattern, const PatternError& e) {
    return "regular expression \"" + std::string(pattern) + "\": " + e.Message + " (at character " +
           std::to_string(e.Position) + ")";
}

// Each thread's scratch for the scan engine, grown for each database it is
// used with, and the checker's.
#if defined(TALLYROOK_HAVE_HYPERSCAN)
std::atomic<uint64_t> nextSerial{1};
// Holds one scratch space that serves both kinds of database and is freed when the thread ends.
// Hyperscan allows a scratch to be used by one scan at a time, hence one for each thread.
struct ThreadScratch {
    hs_scratch_t* scratch = nullptr;
    // The serials of the databases the scratch is known to be large enough for. Serials are used
    // because a freed database's address may be given to a new one.
    std::vector<uint64_t> fitted;
    ~ThreadScratch() {
        if (scratch) hs_free_scratch(scratch);
    }
};
thread_local ThreadScratch threadScratch;

// Returns the thread's scratch, first enlarged if this database is new to the thread; null when
// that fails.
hs_scratch_t* ScratchFor(const hs_database_t* db, uint64_t serial) {
    ThreadScratch& t = threadScratch;
    if (std::find(t.fitted.begin(), t.fitted.end(), serial) == t.fitted.end()) {
        if (hs_alloc_scratch(db, &t.scratch) != HS_SUCCESS) return nullptr;
        // Keeps the search through the list short. Forgetting a serial costs only another call of
        // hs_alloc_scratch, which leaves a scratch alone that is already large enough.
        if (t.fitted.size() >= 64) t.fitted.clear();
        t.fitted.push_back(serial);
    }
    return t.scratch;
}
#endif

// The workspace is what pcre2_dfa_match keeps its states in. It grows in LineMatches and stays
// grown for the thread's later lines.
struct CheckerData {
    pcre2_match_data* match = nullptr;
    std::vector<int> workspace = std::vector<int>(4096);
    ~CheckerData() {
        if (match) pcre2_match_data_free(match);
    }
};
thread_local CheckerData checkerData;

// Made on the thread's first use. Each new match overwrites it, so offsets have to be read before
// the next call. Writer's groups capture nothing, so only the first pair is of use.
pcre2_match_data* ThreadMatchData() {
    if (!checkerData.match) checkerData.match = pcre2_match_data_create(32, nullptr);
    return checkerData.match;
}

}  // namespace

// Make reads the flag, so terms already built keep their engine. Relaxed order is enough, as no
// other data is handed over through it.
void ForceRegexChecker(bool on) {
    forceChecker.store(on, std::memory_order_relaxed);
}

// The UTF-8 test comes first, because Parser reports positions in decoded characters.
std::optional<PatternError> CheckPattern(std::string_view pattern) {
    if (!IsValidUtf8(pattern)) return PatternError{1, "the pattern is not UTF-8 text"};
    return Parser(pattern).Parse();
}

// Writes the pattern and throws the text away; only whether there is one counts. A pattern that
// does not parse gives false.
bool PatternPossibleIn(std::string_view pattern, CodePageId page) {
    const std::optional<Parsed> p = ParseOk(pattern);
    if (!p) return false;
    return Writer(p->nodes, page, false).Write(p->root).has_value();
}

// Strings in the page's bytes, with the letter case of the pattern, since nothing is folded here.
// An empty result means that no string is known to be required, which is also the answer for a
// pattern that does not parse.
std::vector<std::vector<std::string>> RequiredLiterals(std::string_view pattern, CodePageId page) {
    const std::optional<Parsed> p = ParseOk(pattern);
    if (!p) return {};
    const Writer w(p->nodes, page, false);
    Choices all = ChoicesOf(NeedsOf(p->nodes, p->root, w));
    // An empty string is found in any line, so a list that holds one demands nothing.
    std::erase_if(all, [](const std::vector<std::string>& choice) {
        return choice.empty() || std::any_of(choice.begin(), choice.end(),
                                             [](const std::string& s) { return s.empty(); });
    });
    return all;
}

// The compiled side of the terms. A pattern's index in patterns is also its index in codes and its
// id in both databases.
struct RegexTerms::Engines {
    std::vector<std::string> patterns;  // may, must, exclude
    std::vector<pcre2_code*> codes;
    bool useScanEngine = false;
#if defined(TALLYROOK_HAVE_HYPERSCAN)
    hs_database_t* regionDb = nullptr;
    hs_database_t* lineDb = nullptr;
    uint64_t regionSerial = 0, lineSerial = 0;
#endif
    ~Engines() {
        for (pcre2_code* c : codes)
            pcre2_code_free(c);
#if defined(TALLYROOK_HAVE_HYPERSCAN)
        if (regionDb) hs_free_database(regionDb);
        if (lineDb) hs_free_database(lineDb);
#endif
    }
};

RegexTerms::RegexTerms() : engines_(std::make_unique<Engines>()) {}
RegexTerms::~RegexTerms() = default;

// Returns null with error set when a pattern is refused, and otherwise terms ready for use. The
// page and the letter case are written into the patterns here, so the result fits only lines in
// request.Page.
std::shared_ptr<const RegexTerms> RegexTerms::Make(const SearchRequest& request,
                                                   std::string& error) {
    std::shared_ptr<RegexTerms> terms(new RegexTerms());
    Engines& e = *terms->engines_;
    const bool fold = !request.CaseSensitive;
    bool nullable = false;
    std::vector<const std::string*> sources;
    // Appends a list's usable patterns and counts just those, so the ids stay without gaps: may
    // from 0, must from mayCount_, exclude after both. The three calls below must keep this order.
    auto add = [&](const std::vector<std::string>& list, uint32_t& count, bool must) {
        for (const std::string& pattern : list) {
            Parser parser(pattern);
            if (const std::optional<PatternError> bad = parser.Parse()) {
                error = Sentence(pattern, *bad);
                return false;
            }
            const Writer w(parser.Nodes(), request.Page, fold);
            const std::optional<std::string> text = w.Write(parser.Root());
            if (!text) {
                if (must) terms->impossible_ = true;
                continue;  // a may or exclude pattern that matches nothing here
            }
            nullable = nullable || Nullable(parser.Nodes(), parser.Root());
            terms->endSensitive_ = terms->endSensitive_ || LooksAtEnds(parser.Nodes());
            e.patterns.push_back(text->empty() ? "(?:)" : *text);
            // Pushed together with the pattern, so sources[k] is the text as the user wrote it for
            // e.patterns[k].
            sources.push_back(&pattern);
            ++count;
        }
        return true;
    };
    if (!add(request.MayTerms, terms->mayCount_, false) ||
        !add(request.MustTerms, terms->mustCount_, true) ||
        !add(request.ExcludeTerms, terms->excludeCount_, false))
        return nullptr;
    // May terms were given but none can match in this page. Without this mark a count of 0 would
    // read as "no may terms", and each line would pass that test.
    if (!request.MayTerms.empty() && terms->mayCount_ == 0) terms->impossible_ = true;
    if (terms->impossible_) {
        terms->scansRegions_ = true;  // every region is passed over
        return terms;
    }

    for (size_t k = 0; k < e.patterns.size(); ++k) {
        int code;
        PCRE2_SIZE offset;
        // Compiled for bytes, without the UTF or caseless options, as Writer has settled both.
        // PCRE2_DOLLAR_ENDONLY lets $ match only at the very end of the text, not before a last
        // line feed.
        pcre2_code* c =
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(e.patterns[k].data()), e.patterns[k].size(),
                          PCRE2_DOLLAR_ENDONLY, &code, &offset, nullptr);
        if (!c) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(code, message, sizeof message);
            error = "regular expression \"" + *sources[k] +
                    "\": " + reinterpret_cast<const char*>(message);
            return nullptr;
        }
        pcre2_jit_compile(c, PCRE2_JIT_COMPLETE);  // marking only; without it is slower
        e.codes.push_back(c);
    }

#if defined(TALLYROOK_HAVE_HYPERSCAN)
    // hs_valid_platform tells whether the processor has the instructions Hyperscan needs. When any
    // of these tests fails, the PCRE2 codes compiled above do the work.
    if (!forceChecker.load(std::memory_order_relaxed) && hs_valid_platform() == HS_SUCCESS &&
        !e.patterns.empty()) {
        std::vector<const char*> exprs;
        std::vector<unsigned> ids, lineFlags, regionFlags;
        for (size_t k = 0; k < e.patterns.size(); ++k) {
            // The pointers go into e.patterns, which must not change until both databases are
            // compiled.
            exprs.push_back(e.patterns[k].c_str());
            ids.push_back(static_cast<unsigned>(k));
            // For one line at a time: one report for each pattern is enough, and ALLOWEMPTY is
            // needed because Hyperscan otherwise refuses patterns that can match nothing.
            lineFlags.push_back(HS_FLAG_SINGLEMATCH | HS_FLAG_ALLOWEMPTY);
            // For many lines at once: ^ and $ hold at each line, and SINGLEMATCH is left out
            // because a pattern has to be reported again for later lines.
            regionFlags.push_back(HS_FLAG_MULTILINE);
        }
        // What the scan engine refuses (a ^ or $ inside a pattern, a size
        // past its own limits) the checker does alone, line by line.
        hs_compile_error_t* fault = nullptr;
        if (hs_compile_multi(exprs.data(), lineFlags.data(), ids.data(),
                             static_cast<unsigned>(exprs.size()), HS_MODE_BLOCK, nullptr, &e.lineDb,
                             &fault) != HS_SUCCESS) {
            hs_free_compile_error(fault);
            return terms;
        }
        e.lineSerial = nextSerial++;
        e.useScanEngine = true;
        // A failure in here is not an error: lineDb is already in use, and the terms merely do
        // without region scans.
        if (!nullable) {
            if (hs_compile_multi(exprs.data(), regionFlags.data(), ids.data(),
                                 static_cast<unsigned>(exprs.size()), HS_MODE_BLOCK, nullptr,
                                 &e.regionDb, &fault) != HS_SUCCESS) {
                hs_free_compile_error(fault);
                return terms;
            }
            e.regionSerial = nextSerial++;
            terms->scansRegions_ = true;
        }
    }
#endif
    (void)nullable;
    return terms;
}

// A line is kept when no exclude pattern matches, each must pattern does, and at least one may
// pattern does if there are any. Both engines apply this same rule.
bool RegexTerms::LineMatches(std::string_view text) const {
    if (impossible_) return false;
    const Engines& e = *engines_;
    const uint32_t mustEnd = mayCount_ + mustCount_;
#if defined(TALLYROOK_HAVE_HYPERSCAN)
    if (e.useScanEngine) {
        struct State {
            uint32_t mayEnd, mustEnd;
            bool may = false, excluded = false;
            uint32_t musts = 0;
        } s{mayCount_, mustEnd};
        hs_scratch_t* scratch = ScratchFor(e.lineDb, e.lineSerial);
        if (scratch) {
            // One match at most per pattern: each must pattern counts once.
            hs_scan(
                e.lineDb, text.data(), static_cast<unsigned>(text.size()), 0, scratch,
                [](unsigned id, unsigned long long, unsigned long long, unsigned, void* ctx) {
                    State& st = *static_cast<State*>(ctx);
                    if (id < st.mayEnd) {
                        st.may = true;
                    } else if (id < st.mustEnd) {
                        ++st.musts;
                    } else {
                        st.excluded = true;
                        // A value other than 0 stops the scan, as nothing later in the line can
                        // undo an exclusion.
                        return 1;
                    }
                    return 0;
                },
                &s);
            return !s.excluded && (mayCount_ == 0 || s.may) && s.musts == mustCount_;
        }
    }
#endif
    pcre2_match_data* md = ThreadMatchData();
    std::vector<int>& ws = checkerData.workspace;
    // Asks only whether the pattern matches somewhere, so the shortest match will do. The DFA
    // matcher does not backtrack, which keeps nested repeats from taking exponential time.
    auto matches = [&](uint32_t id) {
        for (;;) {
            const int rc =
                pcre2_dfa_match(e.codes[id], reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                0, PCRE2_DFA_SHORTEST, md, nullptr, ws.data(), ws.size());
            if (rc == PCRE2_ERROR_DFA_WSSIZE && ws.size() < (size_t{1} << 24)) {
                // Grows fourfold and tries again, from 4096 entries up to at most 2^24.
                ws.resize(ws.size() * 4);
                continue;
            }
            // 0 is a match too: it means only that the output vector had no room for all the
            // offsets.
            return rc >= 0;
        }
    };
    // Excludes come first and may patterns last, each loop ending at the first pattern that
    // settles the answer.
    for (uint32_t id = mustEnd; id < mustEnd + excludeCount_; ++id)
        if (matches(id)) return false;
    for (uint32_t id = mayCount_; id < mustEnd; ++id)
        if (!matches(id)) return false;
    // Here 0 means the request had no may terms, since Make marks the terms impossible when it
    // dropped them all.
    if (mayCount_ == 0) return true;
    for (uint32_t id = 0; id < mayCount_; ++id)
        if (matches(id)) return true;
    return false;
}

#if defined(TALLYROOK_HAVE_HYPERSCAN)
// The region's matches, in the order of their ends, folded line by line.
struct RegexRegionScan {
    // State of one hs_scan call. start, end and the flags describe the open line, which is the
    // last one with a match; end is the offset of its line feed, or len when it has none.
    const RegexTerms& terms;
    const char* data;
    size_t len;
    std::vector<RegexTerms::LineHit>& hits;
    uint32_t mayEnd, mustEnd;
    // One bit for each must pattern found in the open line.
    std::vector<uint64_t>& seen;
    size_t start = 0, end = 0;
    bool open = false, may = false, excluded = false;
    uint32_t musts = 0;

    // Closes the open line, adds a hit with its bounds and whether it is kept, and resets the
    // state. Lines in which no pattern matched get no hit. Offsets are stored in 32 bits, so a
    // region must be shorter than 4 GiB.
    void Flush() {
        if (!open) return;
        hits.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end),
                        !excluded && (terms.mayCount_ == 0 || may) && musts == terms.mustCount_});
        open = may = excluded = false;
        // The bits are cleared only if some were set, which saves the work for lines without a
        // must match.
        if (musts) std::fill(seen.begin(), seen.end(), 0);
        musts = 0;
    }

    static int OnMatch(unsigned id, unsigned long long, unsigned long long to, unsigned,
                       void* ctx) {
        RegexRegionScan& s = *static_cast<RegexRegionScan*>(ctx);
        // A match with `to` equal to end still belongs to the open line, since a match cannot take
        // in the line feed.
        if (!s.open || to > s.end) {
            // The match's last byte, to - 1, is in a later line.
            const size_t from = s.open ? s.end + 1 : 0;
            s.Flush();
            // In "ab\ncd\n" a match of "d" has `to` 5, so last is 4. The search back finds the
            // line feed at 2 and sets start to 3; the search forward finds the one at 5 and sets
            // end to 5. `from` keeps the search back out of lines already dealt with.
            const size_t last = static_cast<size_t>(to) - 1;
            const void* nl = last > from ? memrchr(s.data + from, '\n', last - from) : nullptr;
            s.start = nl ? static_cast<const char*>(nl) - s.data + 1 : from;
            const void* e = std::memchr(s.data + last, '\n', s.len - last);
            s.end = e ? static_cast<const char*>(e) - s.data : s.len;
            s.open = true;
        }
        if (id < s.mayEnd) {
            s.may = true;
        } else if (id < s.mustEnd) {
            const uint32_t k = id - s.mayEnd;
            // The same pattern can be reported several times in a line, so musts rises only at its
            // first. Pattern k = 70 has bit 6 of word 1.
            uint64_t& word = s.seen[k / 64];
            const uint64_t bit = uint64_t{1} << (k % 64);
            if (!(word & bit)) {
                word |= bit;
                ++s.musts;
            }
        } else {
            s.excluded = true;
        }
        return 0;
    }
};
#endif

// Hits are given in the order of the lines. For impossible terms the empty list is the full
// answer, as no line can be kept.
void RegexTerms::ScanRegion(const char* data, size_t len, std::vector<LineHit>& hits) const {
    hits.clear();
    if (impossible_) return;
#if defined(TALLYROOK_HAVE_HYPERSCAN)
    const Engines& e = *engines_;
    if (!e.regionDb) return;
    thread_local std::vector<uint64_t> seen;
    seen.assign(mustCount_ / 64 + 1, 0);
    RegexRegionScan s{*this, data, len, hits, mayCount_, mayCount_ + mustCount_, seen};
    hs_scratch_t* scratch = ScratchFor(e.regionDb, e.regionSerial);
    if (!scratch) return;
    hs_scan(e.regionDb, data, static_cast<unsigned>(len), 0, scratch, RegexRegionScan::OnMatch, &s);
    // OnMatch closes a line only when a match in a later one arrives, so the last line has to be
    // closed here.
    s.Flush();
#else
    (void)data;
    (void)len;
#endif
}

// Finds the byte ranges matched by may and must patterns, sorted, without overlaps and at most
// `limit` of them. Exclude patterns are not looked for.
void RegexTerms::FindMatches(std::string_view text, std::vector<std::pair<size_t, size_t>>& spans,
                             size_t limit) const {
    spans.clear();
    if (impossible_) return;
    const Engines& e = *engines_;
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    // pcre2_match backtracks, unlike the DFA matcher in LineMatches, so its effort is bounded.
    // When a limit is hit, rc is negative and the search goes on with the next pattern.
    pcre2_set_match_limit(context, 100000);
    pcre2_set_depth_limit(context, 1000);
    pcre2_match_data* md = ThreadMatchData();
    std::vector<std::pair<size_t, size_t>> found;
    for (uint32_t id = 0; id < mayCount_ + mustCount_; ++id) {
        size_t from = 0;
        // The raw matches of all patterns share a budget of four times the limit, as some of them
        // will merge below. `from` may equal the size, where an empty match is still possible.
        while (from <= text.size() && found.size() < limit * 4) {
            const int rc = pcre2_match(e.codes[id], reinterpret_cast<PCRE2_SPTR>(text.data()),
                                       text.size(), from, 0, md, context);
            if (rc < 0) break;
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
            if (ov[1] > ov[0]) found.push_back({ov[0], ov[1]});
            // After an empty match, step one byte on; from the same place it would be found again
            // without end.
            from = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
        }
    }
    pcre2_match_context_free(context);
    std::sort(found.begin(), found.end());
    for (const auto& f : found) {
        if (spans.size() >= limit) break;
        // Overlapping matches are joined and touching ones are not: 2..5 and 4..8 become 2..8,
        // while a following 8..9 stays a span of its own.
        if (!spans.empty() && f.first < spans.back().second) {
            spans.back().second = std::max(spans.back().second, f.second);
            continue;
        }
        spans.push_back(f);
    }
}

// Returns the first error as a sentence, or an empty string when there is none.
std::string CheckRequestPatterns(const SearchRequest& request) {
    if (request.Regex) {
        for (const auto* list : {&request.MayTerms, &request.MustTerms, &request.ExcludeTerms})
            for (const std::string& pattern : *list)
                if (const std::optional<PatternError> bad = CheckPattern(pattern))
                    return Sentence(pattern, *bad);
        // Building the terms brings out what only PCRE2 refuses, after the parser has accepted
        // each pattern.
        std::string error;
        if (!RegexTerms::Make(request, error)) return error;
    }
    // Nested requests are checked even when this one holds no regular expressions, as each has its
    // own Regex flag.
    for (const SearchRequest& w : request.Within)
        if (std::string error = CheckRequestPatterns(w); !error.empty()) return error;
    return {};
}

}  // namespace tallyrook
