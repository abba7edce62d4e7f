// Key comparison and the sort of result lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "SortReference.h"
#include "engine/SortIndex.h"

namespace tallyrook {
namespace {

using test::SortedOrder;
using test::Upper;

std::vector<std::string> Sorted(const std::vector<std::string>& keys, bool descending) {
    std::vector<std::string> folded, out;
    for (uint32_t i : SortedOrder(keys, descending, folded))
        out.push_back(keys[i]);
    return out;
}

struct CompareCase {
    const char* a;
    const char* b;
    int sign;
};

class CompareKeysTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareKeysTest, ComparesLikeTheSort) {
    const CompareCase& c = GetParam();
    const int got = CompareSortKeys(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CompareKeysTest,
    ::testing::Values(CompareCase{"abc", "ABC", 0}, CompareCase{"abc", "ABD", -1},
                      CompareCase{"10", "9", -1}, CompareCase{"100", "10", 1},
                      CompareCase{"", "a", -1}, CompareCase{"ab", "abc", -1},
                      // The underscore sorts after all letters, Cyrillic after that.
                      CompareCase{"_", "z", 1}, CompareCase{"\xC0", "_", 1},
                      CompareCase{"\xE0", "\xC0", 1}));

TEST(SortTest, OrdersByFoldedKeyAscendingAndDescending) {
    EXPECT_EQ(Sorted({"9", "10", "100"}, false), (std::vector<std::string>{"10", "100", "9"}));
    // Equal keys keep their scan order in both directions.
    EXPECT_EQ(Sorted({"abc", "ABD", "Abc"}, false),
              (std::vector<std::string>{"abc", "Abc", "ABD"}));
    EXPECT_EQ(Sorted({"abc", "ABD", "Abc"}, true), (std::vector<std::string>{"ABD", "abc", "Abc"}));
    EXPECT_EQ(Sorted({"b", "", "a"}, false), (std::vector<std::string>{"", "a", "b"}));
    EXPECT_EQ(Sorted({"b", "", "a"}, true), (std::vector<std::string>{"b", "a", ""}));
    EXPECT_EQ(Sorted({"b", "a"}, false), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(Sorted({}, false).empty());
    EXPECT_EQ(Sorted({"x"}, true), (std::vector<std::string>{"x"}));
    // Long keys that differ only past the first eight bytes.
    EXPECT_EQ(Sorted({"player0000b", "player0000a", "player0000"}, false),
              (std::vector<std::string>{"player0000", "player0000a", "player0000b"}));
}

TEST(SortTest, RandomKeysGiveAStablePermutationInKeyOrder) {
    std::mt19937 rng(7);
    for (int round = 0; round < 21; ++round) {
        // The last round: many lines of few keys, whose line numbers need
        // more than two bytes.
        std::vector<std::string> keys(round == 20 ? 150000 : 1 + rng() % 3000);
        for (auto& k : keys) {
            const int len = round == 20 ? rng() % 3 : rng() % 12;
            for (int i = 0; i < len; ++i)
                k += "aAbB_\xC0z9"[rng() % 8];
        }
        for (bool descending : {false, true}) {
            std::vector<std::string> folded;
            const std::vector<uint32_t> order = SortedOrder(keys, descending, folded);
            std::vector<uint32_t> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            for (size_t i = 0; i < sorted.size(); ++i)
                ASSERT_EQ(sorted[i], i);
            for (size_t i = 1; i < order.size(); ++i) {
                int c = CompareSortKeys(keys[order[i - 1]], keys[order[i]]);
                if (descending) c = -c;
                ASSERT_LE(c, 0);
                if (c == 0) {
                    ASSERT_LT(order[i - 1], order[i]) << "equal keys left scan order";
                }
            }
        }
    }
}

TEST(SortTest, KeysSharingALongBeginningSortLikeTheReference) {
    // Timestamps share their date; some keys end inside the shared part or
    // right at its end, and ties run on past the first eight bytes after it.
    std::mt19937 rng(3);
    std::vector<std::string> keys;
    for (int i = 0; i < 5000; ++i) {
        std::string k = "2026-03-14 0";
        const int kind = rng() % 10;
        if (kind == 0) k = k.substr(0, rng() % k.size());
        if (kind > 1)
            k += std::to_string(rng() % 3) + ":" + std::to_string(rng() % 60) + ":" +
                 std::to_string(rng() % 7);
        if (kind > 5) k += "\tplayer" + std::string(1, "aAbB"[rng() % 4]);
        keys.push_back(k);
    }
    for (bool descending : {false, true}) {
        std::vector<size_t> want(keys.size());
        for (size_t i = 0; i < want.size(); ++i)
            want[i] = i;
        std::stable_sort(want.begin(), want.end(), [&](size_t a, size_t b) {
            const int c = CompareSortKeys(keys[a], keys[b]);
            return descending ? c > 0 : c < 0;
        });
        std::vector<std::string> folded;
        const std::vector<uint32_t> got = SortedOrder(keys, descending, folded);
        ASSERT_EQ(std::vector<size_t>(got.begin(), got.end()), want) << "descending " << descending;
    }
}

// The order a plain stable sort by CompareSortKeys gives.
std::vector<uint32_t> ReferenceOrder(const std::vector<std::string>& keys, bool descending) {
    std::vector<uint32_t> want(keys.size());
    for (size_t i = 0; i < want.size(); ++i)
        want[i] = static_cast<uint32_t>(i);
    std::stable_sort(want.begin(), want.end(), [&](uint32_t a, uint32_t b) {
        const int c = CompareSortKeys(keys[a], keys[b]);
        return descending ? c > 0 : c < 0;
    });
    return want;
}

TEST(SortTest, RepeatedKeysOfOneBeginningSortLikeTheReference) {
    // "char:NAME" columns: few names over many lines, names that begin
    // another name, that differ only past the sixteenth byte, that end at
    // the eighth byte, and a column of one name only.
    const std::vector<std::string> names = {
        "Ann",           "Anna",           "Annabel", "Annabel7",          "annabel70",
        "Annabelle",     "AnnabelleXx",    "xXAnnXx", "Darkmoonrider1",    "Darkmoonrider2",
        "Darkmoonrider", "Darkmoonriders", "Bo",      "Sweetheartbreaker", "Sweetheartbreakers",
    };
    std::mt19937 rng(9);
    for (const size_t roster : {names.size(), size_t{1}}) {
        std::vector<std::string> keys(roster == 1 ? 300 : 20000);
        for (auto& k : keys) {
            k = "char:" + names[rng() % roster];
            if (rng() % 50 == 0) k = k.substr(0, rng() % k.size());  // cut short
        }
        for (bool descending : {false, true}) {
            std::vector<std::string> folded;
            const std::vector<uint32_t> got = SortedOrder(keys, descending, folded);
            ASSERT_EQ(got, ReferenceOrder(keys, descending))
                << roster << " names, descending " << descending;
        }
    }
}

TEST(SortTest, MostlyDifferentLongKeysSortLikeTheReference) {
    // Keys mostly seen once: past a point they are kept without looking for
    // repeats, so that one key is kept in several places.
    std::vector<std::string> keys(300000);
    uint32_t x = 12345;
    for (size_t i = 0; i < keys.size(); ++i) {
        x = x * 1103515245u + 12345u;
        const uint32_t v = i % 10 == 9 ? (x >> 8) % 1000 : (x >> 4) % 100000000;
        keys[i] = "longkey" + std::to_string(v);
    }
    for (bool descending : {false, true}) {
        std::vector<std::string> folded;
        ASSERT_EQ(SortedOrder(keys, descending, folded, 2), ReferenceOrder(keys, descending))
            << "descending " << descending;
    }
}

// Every line once, keys in order, equal keys in line order: what a stable
// sort by CompareSortKeys gives, checked line by line.
void ExpectStableKeyOrder(const std::vector<std::string>& keys, const std::vector<uint32_t>& order,
                          bool descending) {
    ASSERT_EQ(order.size(), keys.size());
    std::vector<bool> seen(keys.size());
    for (uint32_t line : order) {
        ASSERT_LT(line, keys.size());
        ASSERT_FALSE(seen[line]) << line;
        seen[line] = true;
    }
    for (size_t i = 1; i < order.size(); ++i) {
        int c = CompareSortKeys(keys[order[i - 1]], keys[order[i]]);
        if (descending) c = -c;
        ASSERT_LE(c, 0) << i;
        if (c == 0) {
            ASSERT_LT(order[i - 1], order[i]) << i;
        }
    }
}

TEST(SortTest, ManyNamesOfOneBeginningSortInKeyOrder) {
    // Lines of one prefix holding more names than a handful: each name is
    // ranked once and the lines are ordered by rank, in a buffer or, past a
    // million lines of one prefix, in place. "Zed" keeps the prefixes from
    // skipping the shared beginning; names that end inside the prefix and
    // lines with names of their own are mixed in.
    struct Case {
        const char* Name;
        size_t Lines;
        size_t Names;   // 0: every line a name of its own
        size_t Shared;  // bytes every name shares after "char:Darkmoon"
    };
    const std::vector<Case> cases = {
        {"a few hundred names over many lines", 20000, 300, 0},
        {"too few lines to rank", 200, 30, 0},
        {"most lines a name of their own", 20000, 0, 0},
        {"over a million lines of one prefix", 1100000, 700, 0},
        {"many names sharing a long beginning", 200000, 60000, 190},
        {"names sharing a beginning of a few eight-byte steps", 50000, 9000, 21},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(11);
        std::vector<std::string> keys(c.Lines);
        for (size_t i = 0; i < keys.size(); ++i) {
            const size_t name = c.Names ? rng() % c.Names : i;
            // Every third name shares only part of the long beginning.
            const size_t shared = name % 3 ? c.Shared : c.Shared / 2;
            keys[i] = "char:Darkmoon" + std::string(shared, 'x') +
                      std::string(1, "aAbB"[name % 4]) + std::to_string(name);
            if (rng() % 100 == 0) keys[i] = keys[i].substr(0, 5 + rng() % 8);
        }
        keys[keys.size() / 2] = "Zed";
        for (bool descending : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (descending ? ", descending" : ""));
            std::vector<std::string> folded;
            ExpectStableKeyOrder(keys, SortedOrder(keys, descending, folded, 2), descending);
        }
    }
}

TEST(SortTest, KeysAddedAllAtOnceSortAsKeysAddedOneByOne) {
    // Runs of keys as the scan hands them over: short and long keys, names
    // met again and again, and keys mostly new, so that the table of kept
    // keys grows and is given up in the middle of a run.
    std::mt19937 rng(13);
    std::vector<std::string> keys(400000);
    for (size_t i = 0; i < keys.size(); ++i) {
        const uint32_t r = rng();
        keys[i] = r % 7 == 0   ? "SHORT" + std::to_string(r % 100)
                  : r % 3 == 0 ? "CHAR:DARKMOON" + std::to_string(r % 500)
                               : "LONGKEY" + std::to_string(r);
    }
    SortKeys one;
    for (const std::string& k : keys)
        one.Add(k);
    SortKeys all;
    std::string text;
    std::vector<uint32_t> starts;
    for (size_t i = 0; i <= keys.size(); ++i) {
        if (i == keys.size() || (!starts.empty() && rng() % 5000 == 0)) {
            all.AddAll(text.data(), text.size(), starts.data(), starts.size());
            text.clear();
            starts.clear();
        }
        if (i == keys.size()) break;
        starts.push_back(static_cast<uint32_t>(text.size()));
        text += keys[i];
    }
    ASSERT_EQ(all.Count(), keys.size());
    const HugeArray<uint32_t> want = one.TakeOrder(false);
    const HugeArray<uint32_t> got = all.TakeOrder(false);
    ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
}

TEST(SortTest, ManyKeysSortTheSameOnOneOrTwoThreads) {
    // Over a million keys: the sort splits them in place, then finishes the
    // pieces on both threads. Long keys share their first eight bytes.
    std::mt19937 rng(5);
    std::vector<std::string> keys(1500000);
    for (auto& k : keys) {
        if (rng() % 4 == 0) k = "longplayer";
        k += "abcAB"[rng() % 5];
        k += std::to_string(rng() % 300);
    }
    std::vector<std::string> folded;
    const std::vector<uint32_t> one = SortedOrder(keys, true, folded, 1);
    const std::vector<uint32_t> two = SortedOrder(keys, true, folded, 2);
    ASSERT_EQ(one, two);
    for (size_t i = 1; i < two.size(); ++i) {
        const int c = CompareSortKeys(keys[two[i - 1]], keys[two[i]]);
        ASSERT_GE(c, 0) << i;
        if (c == 0) {
            ASSERT_LT(two[i - 1], two[i]) << i;
        }
    }
}

TEST(SortTest, AdversarialInputsStayFast) {
    // Patterns that drive a middle-pivot quicksort to quadratic time.
    std::vector<std::string> keys;
    const int n = 200000;
    for (int i = 0; i < n; ++i)
        keys.push_back(std::to_string(i % 2 ? n - i : i));
    std::vector<std::string> folded;
    const auto order = SortedOrder(keys, false, folded);
    ASSERT_EQ(order.size(), keys.size());
    for (size_t i = 1; i < order.size(); ++i)
        ASSERT_LE(CompareSortKeys(keys[order[i - 1]], keys[order[i]]), 0);
}

}  // namespace
}  // namespace tallyrook
