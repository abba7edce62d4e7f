// The term search against std::string_view::find, on random text made of the
// needle's bytes and the bytes that change how lines read.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/Ascii.h"
#include "engine/MultiSubstring.h"
#include "engine/Substring.h"

namespace tallyrook {
namespace {

std::string Lower(std::string s) {
    AsciiLowerBlock(s.data(), s.data(), s.size());
    return s;
}

// The first lone CR or byte 1A; a CR last in the text counts as followed.
size_t FirstGuard(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 0x1A) return i;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] != '\n') return i;
    }
    return std::string::npos;
}

TEST(SubstringTest, FindAndFindOrGuardAgreeWithReferenceOnRandomText) {
    std::mt19937 rng(7);
    const std::string alphabet = "aAbB\r\n\x1A x";
    const char* needles[] = {"a", "ab", "aB", "ba", "abba", "aaaaaaaa", "b ab x", "x"};
    for (int round = 0; round < 4000; ++round) {
        std::string text(rng() % 200, ' ');
        for (char& c : text)
            c = alphabet[rng() % (round % 3 == 0 ? 4 : alphabet.size())];
        const std::string needle = needles[round % std::size(needles)];
        const bool caseSensitive = round % 2;
        SCOPED_TRACE("round " + std::to_string(round) + " needle '" + needle + "' case " +
                     std::to_string(caseSensitive));
        const SubstringFinder f(needle, caseSensitive);
        const std::string hay = caseSensitive ? text : Lower(text);
        const size_t want = hay.find(caseSensitive ? needle : Lower(needle));
        const char* begin = text.data();
        const char* end = begin + text.size();

        const char* got = f.Find(begin, end);
        ASSERT_EQ(got ? static_cast<size_t>(got - begin) : std::string::npos, want);

        const size_t guard = FirstGuard(text);
        bool atGuard = true;
        const char* first = f.FindOrGuard(begin, end, atGuard);
        if (want == std::string::npos && guard == std::string::npos) {
            EXPECT_EQ(first, nullptr);
        } else if (want != std::string::npos && (guard == std::string::npos || want < guard)) {
            EXPECT_EQ(first - begin, static_cast<ptrdiff_t>(want));
            EXPECT_FALSE(atGuard);
        } else {
            EXPECT_EQ(first - begin, static_cast<ptrdiff_t>(guard));
            EXPECT_TRUE(atGuard);
        }
    }
}

TEST(SubstringTest, FindOrGuardCases) {
    struct Case {
        std::string text, needle;
        ptrdiff_t at;
        bool atGuard;
    };
    const std::string pad(40, '.');
    const Case cases[] = {
        {"x\r\nab\r\n", "ab", 3, false},        // CR LF line ends are no guard
        {"x\ryab", "ab", 1, true},              // a lone CR before the term
        {"ab\rx", "ab", 0, false},              // the term before a lone CR
        {"\rwxyz" + pad, "wxyz", 0, true},      // lone CR first, before the vector's reach
        {"wx\ryz" + pad, "wxyz", 2, true},      // a lone CR splits what would be the term
        {pad + "\x1A" + "ab", "ab", 40, true},  // byte 1A
        {pad + "ab\r", "ab", 40, false},        // a CR last in the range
        {pad + pad + "\r", "zz", -1, false},    // nothing, CR last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needle);
        const SubstringFinder f(c.needle);
        bool atGuard = !c.atGuard;
        const char* got = f.FindOrGuard(c.text.data(), c.text.data() + c.text.size(), atGuard);
        EXPECT_EQ(got ? got - c.text.data() : -1, c.at);
        if (got) {
            EXPECT_EQ(atGuard, c.atGuard);
        }
    }
}

}  // namespace
}  // namespace tallyrook

namespace tallyrook {
namespace {

// First start of any needle in the text, by trying each.
size_t FirstOfAny(const std::string& text, const std::vector<std::string>& needles,
                  bool caseSensitive) {
    const std::string hay = caseSensitive ? text : Lower(text);
    size_t best = std::string::npos;
    for (const std::string& n : needles)
        best = std::min(best, hay.find(caseSensitive ? n : Lower(n)));
    return best;
}

TEST(MultiSubstringTest, FindAndFindOrGuardAgreeWithReferenceOnRandomText) {
    std::mt19937 rng(11);
    const std::string alphabet = "abcAB\r\n\x1A";
    for (int round = 0; round < 3000; ++round) {
        // Term lists of mixed lengths: one byte up to longer than the hashed width.
        std::vector<std::string> needles(1 + rng() % 40);
        const size_t shortest = 1 + round % 6;
        for (std::string& n : needles) {
            n.resize(shortest + rng() % 6);
            for (char& c : n)
                c = alphabet[rng() % 5];
        }
        std::string text(rng() % 5000, ' ');
        for (char& c : text)
            c = alphabet[rng() % (round % 4 == 0 ? 5 : alphabet.size())];
        const bool caseSensitive = round % 2;
        SCOPED_TRACE("round " + std::to_string(round));
        const MultiSubstringFinder f(needles, caseSensitive);
        const char* begin = text.data();
        const char* end = begin + text.size();
        const size_t want = FirstOfAny(text, needles, caseSensitive);
        const char* got = f.Find(begin, end);
        ASSERT_EQ(got ? static_cast<size_t>(got - begin) : std::string::npos, want);

        const size_t guard = FirstGuard(text);
        bool atGuard = false;
        const char* first = f.FindOrGuard(begin, end, atGuard);
        const size_t expect = std::min(want, guard);
        ASSERT_EQ(first ? static_cast<size_t>(first - begin) : std::string::npos, expect);
        if (first) {
            EXPECT_EQ(atGuard, expect == guard && guard < want);
        }
    }
}

TEST(MultiSubstringTest, EmptyListFindsNothingAndEmptyTermFindsEverywhere) {
    const std::string text = "abc";
    EXPECT_EQ(MultiSubstringFinder({}, true).Find(text.data(), text.data() + 3), nullptr);
    EXPECT_EQ(MultiSubstringFinder({"zz", ""}, true).Find(text.data(), text.data() + 3),
              text.data());
}

}  // namespace
}  // namespace tallyrook
