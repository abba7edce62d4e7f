#include "engine/NumericKey.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

namespace tallyrook {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLabelStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsLabelChar(char c) {
    return IsLabelStart(c) || IsDigit(c);
}

// Past the label of a "name:value" column, such as "amount:" in "amount:78",
// the form of many columns of these logs; 0 when the key has none.
size_t LabelLength(std::string_view key) {
    if (key.empty() || !IsLabelStart(key[0])) return 0;
    size_t i = 1;
    while (i < key.size() && IsLabelChar(key[i]))
        ++i;
    return i < key.size() && key[i] == ':' ? i + 1 : 0;
}

int Sign(int c) {
    return (c > 0) - (c < 0);
}

// Compares two digit strings of the same weight at their first digit.
int CompareDigits(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return Sign(c);
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

NumericKey ParseNumericKey(std::string_view key) {
    NumericKey out;
    size_t i = LabelLength(key);
    while (i < key.size() && key[i] == ' ')
        ++i;
    bool negative = false;
    if (i < key.size() && (key[i] == '+' || key[i] == '-')) negative = key[i++] == '-';
    const size_t intStart = i;
    while (i < key.size() && IsDigit(key[i]))
        ++i;
    const size_t intEnd = i;
    size_t fracStart = i, fracEnd = i;
    if (i < key.size() && key[i] == '.') {
        fracStart = ++i;
        while (i < key.size() && IsDigit(key[i]))
            ++i;
        fracEnd = i;
    }
    if (intEnd == intStart && fracEnd == fracStart) return out;  // no digit at all
    while (i < key.size() && key[i] == ' ')
        ++i;
    if (i != key.size()) return out;

    size_t a = intStart;
    while (a < intEnd && key[a] == '0')
        ++a;
    size_t b = fracEnd;
    while (b > fracStart && key[b - 1] == '0')
        --b;
    out.IsNumber = true;
    out.Integer = key.substr(a, intEnd - a);
    out.Fraction = key.substr(fracStart, b - fracStart);
    out.Negative = negative && !(out.Integer.empty() && out.Fraction.empty());
    return out;
}

int CompareNumbers(const NumericKey& a, const NumericKey& b) {
    if (a.Negative != b.Negative) return a.Negative ? -1 : 1;
    int c;
    if (a.Integer.size() != b.Integer.size())
        c = a.Integer.size() < b.Integer.size() ? -1 : 1;
    else if (int d = CompareDigits(a.Integer, b.Integer); d != 0)
        c = d;
    else
        c = CompareDigits(a.Fraction, b.Fraction);
    return a.Negative ? -c : c;
}

int CompareNumericKeys(std::string_view a, std::string_view b) {
    const NumericKey x = ParseNumericKey(a), y = ParseNumericKey(b);
    if (x.IsNumber && y.IsNumber) return CompareNumbers(x, y);
    if (x.IsNumber != y.IsNumber) return x.IsNumber ? -1 : 1;
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return Sign(c);
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

uint64_t NumberOrderBits(const NumericKey& key) {
    // The digits as one decimal text, read as the nearest double: reading is
    // monotonic, so a smaller value never gets a larger double.
    std::string text;
    text.reserve(key.Integer.size() + key.Fraction.size() + 2);
    if (key.Integer.empty())
        text += '0';
    else
        text.append(key.Integer);
    if (!key.Fraction.empty()) {
        text += '.';
        text.append(key.Fraction);
    }
    double value = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    (void)end;
    if (ec == std::errc::result_out_of_range)
        value = key.Integer.empty() ? 0.0 : std::numeric_limits<double>::infinity();
    if (key.Negative) value = -value;
    if (value == 0) value = 0;  // no negative zero
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    // Negative doubles order backwards by their bits, positive ones forwards.
    return bits >> 63 ? ~bits : bits | (uint64_t{1} << 63);
}

bool NumberOrderBitsExact(const NumericKey& key) {
    // A double holds any decimal of 15 significant digits apart from its neighbours.
    return key.Integer.size() + key.Fraction.size() <= 15;
}

}  // namespace tallyrook
