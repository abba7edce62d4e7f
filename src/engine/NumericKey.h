#pragma once
// Sort keys read as numbers. A key is a number when it is, after an optional
// label such as "amount:" and blanks, an optional sign and digits with at most
// one decimal point, then nothing but blanks: "42", "-3.5", "+.25", "7.",
// "amount:16443". Numbers compare by value, exactly, however many digits
// they have; every other key comes after all numbers, in byte order.

#include <cstdint>
#include <string_view>

namespace tallyrook {

struct NumericKey {
    bool IsNumber = false;
    bool Negative = false;      // never set for a zero
    std::string_view Integer;   // digits without leading zeros ("" for 0.x)
    std::string_view Fraction;  // digits without trailing zeros
};

NumericKey ParseNumericKey(std::string_view key);

// <0, 0, >0 in ascending order: numbers by value, then the rest by bytes. The
// order the numeric sort must give, which its tests check against.
int CompareNumericKeys(std::string_view a, std::string_view b);
int CompareNumbers(const NumericKey& a, const NumericKey& b);

// A 64-bit value whose unsigned order is that of the numbers' values, as far
// as a double can tell them apart: keys of different values may share it
// (more than 15 significant digits), never the other way round.
uint64_t NumberOrderBits(const NumericKey& key);

// True when keys of this many significant digits always differ in
// NumberOrderBits when their values differ.
bool NumberOrderBitsExact(const NumericKey& key);

}  // namespace tallyrook
