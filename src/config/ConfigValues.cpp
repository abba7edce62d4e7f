/*
 * Converts flags, whole numbers and colours between their values and their texts in the settings
 * file. Colours build on the integer parser: a text that is no colour name is tried as a number.
 * Bad numbers and colours come back as an empty optional, so the caller decides whether to stop or
 * to use a default.
 */
#include "config/ConfigValues.h"

#include "base/Ascii.h"

#include <cstdio>

namespace tallyrook {

namespace {

int DecimalDigit(char ch) {
    return ch >= '0' && ch <= '9' ? ch - '0' : -1;
}

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

}  // namespace

std::string_view FlagText(bool on) {
    return on ? "-1" : "0";
}

bool ParseFlag(std::string_view text) {
    return text == "-1";
}

std::optional<int32_t> ParseInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const bool hex = i < text.size() && text[i] == '$';
    if (hex) ++i;
    // Refuses a text without digits, such as "", "-" or "$".
    if (i == text.size()) return std::nullopt;

    // Magnitudes above this limit cannot be represented.
    const uint64_t limit = hex ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex ? HexDigit(text[i]) : DecimalDigit(text[i]);
        if (digit < 0) return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Checking after each digit keeps the magnitude at or below 32 bits, so the next
        // multiplication cannot overflow 64 bits.
        if (magnitude > limit) return std::nullopt;
    }
    // Two's complement on 32 bits: "$FFFFFFFF" is -1 and "-$10" is -16.
    uint32_t bits = static_cast<uint32_t>(magnitude);
    // Negating unsigned bits also works for "-2147483648", whose magnitude does not fit a positive
    // int32_t.
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
}

std::string ColorText(uint32_t color) {
    for (const ColorName& entry : kColorNames)
        if (entry.Value == color) return std::string(entry.Name);
    // Room for "$", eight digits and the closing zero.
    char text[10];
    std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(color));
    return text;
}

std::optional<uint32_t> ParseColor(std::string_view text) {
    for (const ColorName& entry : kColorNames)
        if (EqualsIgnoringCase(text, entry.Name)) return entry.Value;
    // The 32 bits are taken unchanged: "255" is 000000FF, red, and "$FF00000F" keeps its high bit.
    if (const auto number = ParseInteger(text)) return static_cast<uint32_t>(*number);
    return std::nullopt;
}

}  // namespace tallyrook
