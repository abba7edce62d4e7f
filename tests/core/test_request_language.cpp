// The search request language: cutting the string into terms, and the line
// test.

#include <gtest/gtest.h>

#include "engine/LineMatcher.h"
#include "engine/RequestLanguage.h"

namespace tallyrook {
namespace {

using Terms = std::vector<std::string>;

// Checks how a search string becomes a request and how that request judges a line. ParseRequest
// sorts the terms into may, must and exclude lists, and LineMatcher is built from the result to
// keep or drop lines. Two tables drive most of the checks, one row a case; the tests outside them
// cover the step that reads a single word, a long request and the anchors a matcher offers.
struct ParseCase {
    const char* text;
    bool caseSensitive;
    Terms may, must, exclude;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, CutsTermsByKind) {
    const ParseCase& c = GetParam();
    // Case folding shows in the request itself: with caseSensitive false the terms come back in
    // lower case, so "ITEM&Drop" must give "item" and "drop".
    const SearchRequest r = ParseRequest(c.text, c.caseSensitive);
    EXPECT_EQ(r.MayTerms, c.may) << c.text;
    EXPECT_EQ(r.MustTerms, c.must) << c.text;
    EXPECT_EQ(r.ExcludeTerms, c.exclude) << c.text;
}

// A term's kind comes from the marker in front of it, and a term with none is a may term. In
// "xa+yb&zc!wd", xa has no marker and yb has +, so both are may terms; & makes zc a must term and
// ! makes wd an exclude term.
INSTANTIATE_TEST_SUITE_P(
    Strings, ParseTest,
    ::testing::Values(ParseCase{"", true, {}, {}, {}}, ParseCase{"coin", true, {"coin"}, {}, {}},
                      // A one-character string is a term, and the last character is read.
                      ParseCase{"x", true, {"x"}, {}, {}},
                      ParseCase{"abc+d", true, {"abc", "d"}, {}, {}},
                      ParseCase{"a&b", true, {"a"}, {"b"}, {}},
                      ParseCase{"xa+yb&zc!wd", true, {"xa", "yb"}, {"zc"}, {"wd"}},
                      ParseCase{"!bot", true, {}, {}, {"bot"}},
                      ParseCase{"&ab&cd", true, {}, {"ab", "cd"}, {}},
                      // Blanks belong to the terms.
                      ParseCase{"item & coin", true, {"item "}, {" coin"}, {}},
                      // The first marker alone decides the kind.
                      ParseCase{"&!x", true, {}, {"x"}, {}}, ParseCase{"+&x", true, {"x"}, {}, {}},
                      ParseCase{"\"ab+cd\"", true, {"ab+cd"}, {}, {}},
                      ParseCase{"&\"x y\"", true, {}, {"x y"}, {}},
                      ParseCase{"!\"a&b\"+c", true, {"c"}, {}, {"a&b"}},
                      // An unclosed quote takes the rest of the string.
                      ParseCase{"a+\"b&c", true, {"a", "b&c"}, {}, {}},
                      // Empty terms are dropped.
                      ParseCase{"+&!", true, {}, {}, {}}, ParseCase{"\"\"", true, {}, {}, {}},
                      ParseCase{"ab+", true, {"ab"}, {}, {}},
                      ParseCase{"ITEM&Drop", false, {"item"}, {"drop"}, {}},
                      // Only A..Z fold; other bytes stay as they are.
                      ParseCase{"\xC0\xC1Z", false, {"\xC0\xC1z"}, {}, {}}));

TEST(GetSearchWordTest, LeavesPosOnFirstUnreadCharacter) {
    size_t pos = 0;
    TermKind kind;
    std::string word;
    GetSearchWord("ab&cd", pos, kind, word);
    EXPECT_EQ(word, "ab");
    EXPECT_EQ(kind, TermKind::May);
    // The & sits at index 2, so pos is already past it, yet the next call still reports Must.
    // Callers therefore pass the same text and leave pos alone between calls.
    EXPECT_EQ(pos, 3u);
    GetSearchWord("ab&cd", pos, kind, word);
    EXPECT_EQ(word, "cd");
    EXPECT_EQ(kind, TermKind::Must);
    // The text has five characters, so pos ends one beyond its size. A loop over the words has to
    // stop on pos being at or past the size, not on equality.
    EXPECT_EQ(pos, 6u);

    // The word still holds "cd" here, so this also shows that a call with nothing to read clears
    // it.
    pos = 0;
    GetSearchWord("", pos, kind, word);
    EXPECT_EQ(pos, 0u);
    EXPECT_TRUE(word.empty());
}

TEST(ParseTest, NoCapOnTheNumberOfTerms) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "&t" + std::to_string(i);
    EXPECT_EQ(ParseRequest(text, true).MustTerms.size(), 3000u);
}

struct MatchCase {
    const char* request;
    bool caseSensitive;
    const char* line;
    bool kept;
};

class MatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTest, TestsLine) {
    const MatchCase& c = GetParam();
    const LineMatcher matcher(ParseRequest(c.request, c.caseSensitive));
    EXPECT_EQ(matcher.Matches(c.line), c.kept) << c.request << " on " << c.line;
}

// A kept line holds at least one may term if there are any, every must term and no exclude term:
// "a&b!c" refuses "b" because a is absent. "aab" in "xaaab" starts at index 2, so a search that
// fails partway from index 1 must not skip past the overlap.
INSTANTIATE_TEST_SUITE_P(
    Lines, MatchTest,
    ::testing::Values(
        MatchCase{"coin", true, "give coin 5", true}, MatchCase{"coin", true, "give COIN 5", false},
        MatchCase{"coin", false, "give COIN 5", true},
        MatchCase{"coin", false, "give Coin 5", true},
        MatchCase{"!bot", true, "player joined", true},
        MatchCase{"!bot", true, "bot joined", false}, MatchCase{"&ab&cd", true, "ab cd", true},
        MatchCase{"&ab&cd", true, "ab ab", false}, MatchCase{"aab", true, "xaaab", true},
        MatchCase{"end", true, "the end", true}, MatchCase{"ab+cd", true, "xcdx", true},
        MatchCase{"ab+cd", true, "xacx", false}, MatchCase{"a&b!c", true, "ab", true},
        MatchCase{"a&b!c", true, "abc", false}, MatchCase{"a&b!c", true, "b", false},
        // A term as long as the line counts when it equals the line.
        MatchCase{"ERROR", true, "ERROR", true}, MatchCase{"&ERROR", true, "ERROR", true},
        MatchCase{"!ERROR", true, "ERROR", false}, MatchCase{"&ERRORS", true, "ERROR", false},
        // Cyrillic letters do not fold.
        MatchCase{"\xC8\xE2\xE0\xED", false, "\xE8\xE2\xE0\xED", false},
        MatchCase{"\xC8\xE2\xE0\xED", false, "x \xC8\xE2\xE0\xED", true}));

TEST(MatcherTest, AnchorsOnlyWhereALineMustHoldATerm) {
    // One must term is enough to look for, since a kept line holds both. Only the count is
    // checked, not which term was picked.
    EXPECT_EQ(LineMatcher(ParseRequest("&ab&longer", true)).Anchors().size(), 1u);
    // Either may term can keep a line, so both are needed: with a alone, a line holding only b
    // would be missed.
    EXPECT_EQ(LineMatcher(ParseRequest("a+b", true)).Anchors().size(), 2u);
    // An exclude term says what a kept line lacks, so it gives nothing to look for.
    EXPECT_TRUE(LineMatcher(ParseRequest("!x", true)).Anchors().empty());
    EXPECT_TRUE(LineMatcher(ParseRequest("", true)).Anchors().empty());
}

}  // namespace
}  // namespace tallyrook
