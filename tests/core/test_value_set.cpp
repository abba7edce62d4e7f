// Value sets: ValueSet against std::set, and a request's sets in LineMatcher
// against the column's text as ColumnText cuts it, on random lines whose
// columns end on every side of the 16-byte steps the matcher looks in.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "engine/LineMatcher.h"
#include "engine/SpanQuery.h"
#include "engine/ValueSet.h"
#include "engine/VisibleText.h"

namespace tallyrook {
namespace {

std::string RandomText(std::mt19937& rng, size_t maxLength, const std::string& alphabet) {
    std::string s(rng() % (maxLength + 1), ' ');
    for (char& c : s)
        c = alphabet[rng() % alphabet.size()];
    return s;
}

TEST(ValueSetTest, HoldsWhatWasAddedAndNothingElse) {
    std::mt19937 rng(5);
    ValueSet set;
    std::set<std::string> reference;
    for (int i = 0; i < 20000; ++i) {
        const std::string v = RandomText(rng, i % 50 == 0 ? 100 : 12, "ab\t\"x ");
        set.Add(v);
        reference.insert(v);
    }
    EXPECT_EQ(set.Size(), reference.size());
    for (size_t i = 0; i < set.Size(); ++i)
        EXPECT_TRUE(reference.count(std::string(set.Value(i))));
    for (int i = 0; i < 50000; ++i) {
        const std::string v = RandomText(rng, i % 50 == 0 ? 100 : 14, "ab\t\"x ");
        ASSERT_EQ(set.Contains(v), reference.count(v) > 0) << v;
    }
    ValueSet empty;
    EXPECT_FALSE(empty.Contains(""));
    empty.Add("");
    EXPECT_TRUE(empty.Contains(""));
    EXPECT_FALSE(empty.Contains("a"));
}

TEST(ValueSetTest, AMatcherTestsTheWholeTextOfTheColumn) {
    std::mt19937 rng(9);
    for (const char separator : {'\t', ',', '\0'}) {
        for (int column : {0, 1, 4, 17}) {
            auto values = std::make_shared<ValueSet>();
            std::vector<std::string> chosen;
            for (int i = 0; i < 40; ++i) {
                chosen.push_back(RandomText(rng, 20, "abc"));
                values->Add(chosen.back());
            }
            SearchRequest request;
            request.Separator = separator;
            request.ColumnSets.push_back({column, values});
            const LineMatcher matcher(request);
            ASSERT_TRUE(matcher.HasTerms());
            for (int i = 0; i < 4000; ++i) {
                std::string line;
                const int columns = static_cast<int>(rng() % 24);
                for (int c = 0; c < columns; ++c) {
                    if (c > 0) line += separator ? separator : '\t';
                    line += rng() % 3 ? chosen[rng() % chosen.size()] : RandomText(rng, 40, "abc");
                }
                const std::string_view text = ColumnText(line, separator, column);
                ASSERT_EQ(matcher.Matches(line), values->Contains(text))
                    << line << " column " << column;
            }
        }
    }
}

// The index is asked for one of each set's values: a set whose every value
// lacks from a span rules it out; a value it cannot check lets it through.
TEST(ValueSetTest, TheIndexIsAskedForAnyOfASetsValues) {
    SearchRequest request;
    auto values = std::make_shared<ValueSet>();
    values->Add("192.168.1.1");
    values->Add("10.20.30.40");
    request.ColumnSets.push_back({4, values});
    const SpanQuery query(request, 20);
    ASSERT_TRUE(query.UsesTerms());
    // Every bit set: both values may stand; none: neither.
    EXPECT_EQ(query.MayHold([](size_t) { return ~uint64_t{0}; }), ~uint64_t{0});
    EXPECT_EQ(query.MayHold([](size_t) { return uint64_t{0}; }), uint64_t{0});
    values->Add("ab");
    EXPECT_FALSE(SpanQuery(request, 20).UsesTerms());
}

}  // namespace
}  // namespace tallyrook
