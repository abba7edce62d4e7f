// Sort keys read as numbers: what is a number, how two keys compare, and the
// sort of many keys against a plainly written reference.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engine/NumericKey.h"
#include "engine/SortIndex.h"

namespace tallyrook {
namespace {

// The rule written out with a regular expression: a number, its sign and
// its digits without the zeros that do not count; nullopt for other keys.
struct RefNumber {
    // Never set for zero, so that "-0" and "0" compare equal.
    bool negative;
    // The integer has no leading zeros and the fraction no trailing ones; both are empty for zero.
    std::string integer, fraction;
};
std::optional<RefNumber> RefParse(const std::string& key) {
    // The label must be an identifier directly followed by its colon, so "a b:5" is no number.
    // Spaces may stand before the sign and at the end but not after the sign, which rules out "-
    // 5".
    static const std::regex number(
        R"(^(?:[A-Za-z_][A-Za-z0-9_]*:)? *([+-]?)([0-9]*)(?:\.([0-9]*))? *$)");
    std::smatch m;
    // The expression lets both digit groups be empty, so this second test is what refuses "", ".",
    // "-" and "x:".
    if (!std::regex_match(key, m, number) || m[2].length() + m[3].length() == 0)
        return std::nullopt;
    RefNumber n{m[1] == "-", m[2], m[3]};
    // When there are only zeros, or nothing, the whole integer goes: "007" becomes "7" and "000"
    // becomes "".
    n.integer.erase(0, n.integer.find_first_not_of('0') == std::string::npos
                           ? n.integer.size()
                           : n.integer.find_first_not_of('0'));
    // Trailing zeros would make "50" compare above "5" in the fraction, though 1.50 equals 1.5.
    while (!n.fraction.empty() && n.fraction.back() == '0')
        n.fraction.pop_back();
    if (n.integer.empty() && n.fraction.empty()) n.negative = false;
    return n;
}

// Ascending: numbers by value, then the other keys by bytes.
int RefCompare(const std::string& a, const std::string& b) {
    const auto x = RefParse(a), y = RefParse(b);
    if (x && y) {
        if (x->negative != y->negative) return x->negative ? -1 : 1;
        // Without leading zeros the integer with more digits is the larger, so "10" is above "9".
        // Only at equal length does comparing the digits as text give their order by value.
        int c = x->integer.size() != y->integer.size()
                    ? (x->integer.size() < y->integer.size() ? -1 : 1)
                    : x->integer.compare(y->integer);
        // Fractions line up at the point, so text order is right at any length: "45" is below "5",
        // as 2.45 is below 2.5.
        if (c == 0) c = x->fraction.compare(y->fraction);
        // Reduced to -1, 0 or 1 because compare() promises only the sign of its result.
        c = (c > 0) - (c < 0);
        // Among negatives the larger magnitude is the smaller value: for -10 and -9 the digits
        // give 1, which turns into -1.
        return x->negative ? -c : c;
    }
    if (x || y) return x ? -1 : 1;
    const int c = a.compare(b);
    return (c > 0) - (c < 0);
}

struct CompareCase {
    const char* a;
    const char* b;
    // The expected order of a against b: -1 before, 0 equal, 1 after.
    int sign;
};

TEST(NumericKeyTest, ComparesByValueWithOtherKeysLast) {
    // No exponent is read, so "1e5" and "-1e3" count as other keys and come after even the largest
    // number. A label is ignored in comparing numbers, yet stays part of the bytes of a key that
    // is no number.
    const CompareCase cases[] = {
        {"9", "10", -1},
        {"-10", "-9", -1},
        {"-1", "0", -1},
        {"-0", "0", 0},
        {"-0.000", "+0", 0},
        {"007", "7", 0},
        {"1.50", "1.5", 0},
        {"5.", "5", 0},
        {".5", "0.5", 0},
        {"-.5", "-0.4", -1},
        {"2.45", "2.5", -1},
        {"-2.45", "-2.5", 1},
        {" 42 ", "42", 0},
        {"+3", "3", 0},
        // Digits past what a double holds still count.
        {"123456789012345678901", "123456789012345678902", -1},
        {"0.1000000000000000000001", "0.1", 1},
        {"-99999999999999999999999999999999", "-1e3", -1},
        // A label before the number, as in "amount:78", is passed over.
        {"amount:78", "amount:100", -1},
        {"amount:78", "78", 0},
        {"balance:-5", "amount:3", -1},
        // Keys that are not numbers: after all numbers, among themselves by bytes.
        {"999999", "abc", -1},
        {"", "-5", 1},
        {"1.2.3", "5", 1},
        {"1e5", "5", 1},
        {"- 5", "5", 1},
        {".", "0", 1},
        {"2026-03-14", "9", 1},
        {"loc:1,2", "3", 1},
        {"a b:5", "5", 1},
        {"B", "a", -1},
        {"", "B", -1},
        {"x:", "x:1", 1},
    };
    for (const CompareCase& c : cases) {
        const int got = CompareNumericKeys(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
        // The reference is held to the same table, since the random sort test below takes its word
        // for what is right.
        EXPECT_EQ(RefCompare(c.a, c.b), c.sign) << "reference: " << c.a << " vs " << c.b;
        // Swapping the keys must swap the sign; a sort whose comparison contradicts itself has no
        // defined order.
        const int back = CompareNumericKeys(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

std::string RandomKey(std::mt19937& rng, bool mostlyOthers) {
    static const char* const kOthers[] = {"",  "abc",   "ABC", "x",  "-",
                                          ".", "1.2.3", "n/a", "9z", "not a number at all"};
    // One key in six on average is taken from the list, or five in six with mostlyOthers. The keys
    // built below may also turn out to be no numbers, such as "-" or "amount:" when no digit
    // follows.
    if ((rng() % 6 == 0) != mostlyOthers) return kOthers[rng() % std::size(kOthers)];
    std::string k;
    if (rng() % 5 == 0) k += rng() % 2 ? "amount:" : "b_1:";
    if (rng() % 8 == 0) k += ' ';
    const int sign = rng() % 4;
    if (sign == 1) k += '-';
    if (sign == 2) k += '+';
    if (rng() % 6 == 0) k += "00";
    // Numbers of more digits than a double tells apart.
    if (rng() % 10 == 0) k += "1234567890123456";
    // Few digits, and only from 0 to 2, make equal values written differently common, which is
    // what puts the order of equal keys to the test.
    const int digits = rng() % 4;
    for (int i = 0; i < digits; ++i)
        k += static_cast<char>('0' + (i == 0 ? 1 + rng() % 2 : rng() % 3));
    if (rng() % 3 == 0) {
        k += '.';
        // The count may be 0, which leaves a bare point as in "1.", and a last digit of 0 gives a
        // trailing zero.
        for (int i = rng() % 3; i > 0; --i)
            k += static_cast<char>('0' + rng() % 3);
    }
    return k;
}

// The result holds positions in keys, counted from 0 in the order they were added.
std::vector<uint32_t> NumericOrder(const std::vector<std::string>& keys, bool descending) {
    SortKeys sort(true);
    for (const std::string& k : keys)
        sort.Add(k);
    const HugeArray<uint32_t> order = sort.TakeOrder(descending);
    return std::vector<uint32_t>(order.begin(), order.end());
}

TEST(NumericSortTest, KeysThatAreNoNumbersKeepFileOrderAmongEqualOnes) {
    // Short keys that are not numbers between numbers: they come last in
    // either direction, equal ones in the order of their lines.
    struct Case {
        std::vector<std::string> keys;
        std::vector<uint32_t> ascending, descending;
    };
    // In the third case the 7s are at 1 and 4, the a's at 2 and 5, the b's at 0, 3 and 6.
    // Descending puts the b's before the a's but keeps 0, 3, 6 as they are, and the 7s still lead.
    const Case cases[] = {
        {{"", "5", "", "3", "", "1", ""}, {5, 3, 1, 0, 2, 4, 6}, {1, 3, 5, 0, 2, 4, 6}},
        {{"x", "20", "x", "x", "10", "x"}, {4, 1, 0, 2, 3, 5}, {1, 4, 0, 2, 3, 5}},
        {{"b", "7", "a", "b", "7", "a", "b"}, {1, 4, 2, 5, 0, 3, 6}, {1, 4, 0, 3, 6, 2, 5}},
        {{"n/a", "", "9", "n/a", "", "8"}, {5, 2, 1, 4, 0, 3}, {2, 5, 0, 3, 1, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumericOrder(c.keys, false), c.ascending) << c.keys.size() << " keys";
        EXPECT_EQ(NumericOrder(c.keys, true), c.descending) << c.keys.size() << " keys";
    }
}

TEST(NumericSortTest, MatchesTheReferenceAndKeepsFileOrderForEqualKeys) {
    // One generator with a fixed seed serves all the counts, so each gets other keys and a failure
    // can be repeated.
    std::mt19937 rng(11);
    // Mostly other keys: more of them than numbers, whose memory the order
    // is written over.
    for (const auto& [count, mostlyOthers] : std::vector<std::pair<size_t, bool>>{{0, false},
                                                                                  {1, false},
                                                                                  {7, false},
                                                                                  {63, false},
                                                                                  {64, false},
                                                                                  {500, false},
                                                                                  {4000, false},
                                                                                  {1, true},
                                                                                  {40, true},
                                                                                  {3000, true}}) {
        std::vector<std::string> keys(count);
        for (auto& k : keys)
            k = RandomKey(rng, mostlyOthers);
        for (const bool descending : {false, true}) {
            // Filled anew for each direction, because taking the order uses up the memory of the
            // keys.
            SortKeys sort(true);
            for (const std::string& k : keys)
                sort.Add(k);
            const HugeArray<uint32_t> order = sort.TakeOrder(descending);
            const std::vector<uint32_t> got(order.begin(), order.end());

            // Starts as the file order, which the stable sort then keeps among keys that compare
            // equal.
            std::vector<uint32_t> want(keys.size());
            for (size_t i = 0; i < want.size(); ++i)
                want[i] = static_cast<uint32_t>(i);
            std::stable_sort(want.begin(), want.end(), [&](uint32_t a, uint32_t b) {
                const bool an = RefParse(keys[a]).has_value(), bn = RefParse(keys[b]).has_value();
                if (an != bn) return an;  // numbers first either way
                const int c = RefCompare(keys[a], keys[b]);
                // Descending swaps the test instead of reversing the ascending result, which would
                // also turn equal keys around and put the numbers last.
                return descending ? c > 0 : c < 0;
            });
            ASSERT_EQ(got, want) << count << " keys, descending " << descending;
        }
    }
}

}  // namespace
}  // namespace tallyrook
