#pragma once
// Letter case of log text: only the Latin letters A..Z and a..z have a case
// here; every other byte, Cyrillic included, stands for itself.

#include <cstddef>

namespace tallyrook {

inline constexpr bool IsAsciiUpper(char c) {
    return static_cast<unsigned char>(static_cast<unsigned char>(c) - 'A') < 26;
}
inline constexpr bool IsAsciiLower(char c) {
    return static_cast<unsigned char>(static_cast<unsigned char>(c) - 'a') < 26;
}
// Branch-free, so that loops over whole blocks vectorise.
inline constexpr char AsciiLower(char c) {
    return static_cast<char>(static_cast<unsigned char>(c) + (IsAsciiUpper(c) ? 32 : 0));
}
inline constexpr char AsciiUpper(char c) {
    return static_cast<char>(static_cast<unsigned char>(c) - (IsAsciiLower(c) ? 32 : 0));
}
inline constexpr char AsciiOtherCase(char c) {
    return IsAsciiUpper(c) ? AsciiLower(c) : AsciiUpper(c);
}

// dst[i] = AsciiLower(src[i]) for n bytes; src and dst may be the same.
void AsciiLowerBlock(const char* src, char* dst, size_t n);
// dst[i] = AsciiUpper(src[i]) for n bytes; src and dst may be the same.
void AsciiUpperBlock(const char* src, char* dst, size_t n);

// Drops every CR from n bytes in place (CR LF line ends become LF); returns
// the new length.
size_t RemoveCarriageReturns(char* p, size_t n);

}  // namespace tallyrook
