#pragma once
// Fast search for one fixed byte string, with or without letter case.
// Candidates are found 32 (or 16)
// bytes at a time by testing the two bytes of the needle that are least
// likely to occur in the text, and only those candidates are compared in full.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tallyrook {

// How often each byte value occurs in the text searched, on any scale.
using ByteFrequencies = std::array<uint32_t, 256>;

// A fixed guess for log text, used until real text has been seen.
const ByteFrequencies& DefaultLogFrequencies();
// Counts the bytes of a sample of the text; bytes never seen count as rare.
ByteFrequencies MeasureFrequencies(std::string_view sample);

// How a finder searches: the fastest way the CPU offers, or, for tests to reach
// the portable code on any machine, 16 bytes at a time (SSE2, where the CPU
// has it) or byte by byte.
enum class SubstringSearch : uint8_t { Fastest, Sse2, Scalar };
// Every finder searches so from now on; anything but Fastest also takes
// FindOrGuard's portable path.
void ForceSubstringSearch(SubstringSearch search);

class SubstringFinder {
  public:
    SubstringFinder() = default;
    // With caseSensitive off, A..Z and a..z are taken as the same letter in
    // the needle and in the text; no other byte has a case.
    explicit SubstringFinder(std::string_view needle, bool caseSensitive = true,
                             const ByteFrequencies& freq = DefaultLogFrequencies());

    // First occurrence of the needle in [begin, end), or nullptr.
    const char* Find(const char* begin, const char* end) const;
    // Like Find, and also stops at the first byte that changes how the lines
    // around it read: a byte 1A, or a CR not directly followed by LF (a CR
    // last in the range counts as followed). Returns whichever comes first,
    // an occurrence (atGuard false) or that byte (atGuard true). Occurrences
    // never hold such a byte: the text of a line has neither.
    const char* FindOrGuard(const char* begin, const char* end, bool& atGuard) const;
    bool Occurs(std::string_view haystack) const {
        return Find(haystack.data(), haystack.data() + haystack.size()) != nullptr;
    }

    const std::string& Needle() const { return needle_; }
    // Lower is rarer: about how often the needle's filter bytes occur together.
    uint64_t Rarity() const { return rarity_; }

  private:
    bool EqualAt(const char* p) const;
    const char* FindScalar(const char* p, const char* end) const;
#if defined(__x86_64__)
    const char* FindAvx2(const char* begin, const char* end) const;
    const char* FindOrGuardAvx2(const char* begin, const char* end, bool& atGuard) const;
#endif
#if defined(__SSE2__)
    const char* FindSse2(const char* begin, const char* end) const;
#endif

    std::string needle_;  // folded to small letters when case is ignored
    bool caseSensitive_ = true;
    char c1_[2] = {0, 0};  // the two filter bytes, each in both cases
    char c2_[2] = {0, 0};
    size_t rare1_ = 0;  // offsets of the two rarest bytes in the needle
    size_t rare2_ = 0;
    uint64_t rarity_ = 0;
};

}  // namespace tallyrook
