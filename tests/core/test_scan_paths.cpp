// The forcing of scan paths that lets one machine test them all: the strategy
// a scan takes, forced or not, and the portable substring searches against
// std::string::find on random text.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "ScanPaths.h"
#include "base/Ascii.h"
#include "base/CpuFeatures.h"
#include "engine/ChunkScanner.h"
#include "engine/LineMatcher.h"
#include "engine/RequestLanguage.h"
#include "engine/Substring.h"

namespace tallyrook {
namespace {

TEST(ScanPathTest, ForcedStrategyIsTakenWhereItCanServeTheRequest) {
#if defined(__x86_64__)
    if (!CpuHasAvx2()) GTEST_SKIP() << "every strategy but LineByLine needs AVX2";
#else
    GTEST_SKIP() << "every strategy but LineByLine needs AVX2";
#endif
    using S = ScanStrategy;
    struct Case {
        const char* search;
        S usual;
        S forcedGuarded;  // needs exactly one anchor
    };
    const Case cases[] = {
        {"", S::EveryLineAvx2, S::EveryLineAvx2},          // no terms
        {"!Ann", S::EveryLineAvx2, S::EveryLineAvx2},      // only exclude terms: no anchor
        {"Ann", S::GuardedAnchor, S::GuardedAnchor},       // one anchor
        {"&Ann&Bob", S::GuardedAnchor, S::GuardedAnchor},  // one must term is the anchor
        {"Ann+Bob", S::LineByLine, S::LineByLine},         // two may terms, two anchors
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        const LineMatcher matcher(ParseRequest(c.search, true));
        ScanSettings settings;
        settings.Matcher = &matcher;
        EXPECT_EQ(ChooseScanStrategy(settings), c.usual);
        ForceScanStrategy(S::LineByLine);
        EXPECT_EQ(ChooseScanStrategy(settings), S::LineByLine);
        ForceScanStrategy(S::EveryLineAvx2);
        EXPECT_EQ(ChooseScanStrategy(settings), S::EveryLineAvx2);
        ForceScanStrategy(S::GuardedAnchor);
        EXPECT_EQ(ChooseScanStrategy(settings), c.forcedGuarded);
        ForceScanStrategy(std::nullopt);
        EXPECT_EQ(ChooseScanStrategy(settings), c.usual);
    }
}

// The first lone CR or byte 1A; a CR last in the text counts as followed.
size_t FirstGuard(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 0x1A) return i;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] != '\n') return i;
    }
    return std::string::npos;
}

class SubstringSearchTest : public ::testing::TestWithParam<SubstringSearch> {
  protected:
    void SetUp() override { ForceSubstringSearch(GetParam()); }
    void TearDown() override { ForceSubstringSearch(SubstringSearch::Fastest); }
};

INSTANTIATE_TEST_SUITE_P(AllSearches, SubstringSearchTest,
                         ::testing::Values(SubstringSearch::Fastest, SubstringSearch::Sse2,
                                           SubstringSearch::Scalar),
                         [](const auto& info) { return test::SearchName(info.param); });

// Texts long enough for the vector loops and their tails, and needles whose
// filter bytes sit far apart (the loads reach hi bytes into the needle).
TEST_P(SubstringSearchTest, FindAndFindOrGuardAgreeWithReference) {
    std::mt19937 rng(23);
    const std::string alphabet = "aAbB\r\n\x1A x";
    const char* needles[] = {
        "a", "B", "ab", "aB", "abba", "b ab", "xaaaaaaaab", "aaaaaaaa", "bxxxxxxxxxxxxxxxxxxa"};
    for (int round = 0; round < 6000; ++round) {
        std::string text(rng() % 300, ' ');
        for (char& c : text)
            c = alphabet[rng() % (round % 3 == 0 ? 4 : alphabet.size())];
        const std::string needle = needles[round % std::size(needles)];
        const bool caseSensitive = (round / std::size(needles)) % 2;
        SCOPED_TRACE("round " + std::to_string(round) + " needle '" + needle + "' case " +
                     std::to_string(caseSensitive));
        const SubstringFinder f(needle, caseSensitive);
        std::string hay = text, want = needle;
        if (!caseSensitive) {
            AsciiLowerBlock(hay.data(), hay.data(), hay.size());
            AsciiLowerBlock(want.data(), want.data(), want.size());
        }
        // Every start, so that the text's end falls at every place in a vector.
        for (size_t from = 0; from <= text.size(); from += 1 + rng() % 40) {
            const char* begin = text.data() + from;
            const char* end = text.data() + text.size();
            const size_t at = hay.find(want, from);
            const char* got = f.Find(begin, end);
            ASSERT_EQ(got ? static_cast<size_t>(got - text.data()) : std::string::npos, at)
                << "from " << from;

            const size_t guard = FirstGuard(text.substr(from));
            const size_t guardAt = guard == std::string::npos ? guard : from + guard;
            bool atGuard = false;
            const char* first = f.FindOrGuard(begin, end, atGuard);
            const size_t expect = std::min(at, guardAt);
            ASSERT_EQ(first ? static_cast<size_t>(first - text.data()) : std::string::npos, expect)
                << "from " << from;
            if (first) {
                ASSERT_EQ(atGuard, guardAt <= at) << "from " << from;
            }
        }
    }
}

}  // namespace
}  // namespace tallyrook
