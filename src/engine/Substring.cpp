#include "engine/Substring.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallyrook {
namespace {

// How common a byte is in game logs, 0 (never) to 255 (everywhere). Only the
// order matters: it picks the bytes of a term to filter on.
int ByteFrequency(unsigned char c) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return 250;
    if (c >= '0' && c <= '9') return 230;
    static const char kCommonLower[] = "etaoinsrhldcumfpgwybvk";
    if (c >= 'a' && c <= 'z') {
        const char* p = std::strchr(kCommonLower, c);
        return p ? 220 - static_cast<int>(p - kCommonLower) * 3 : 140;
    }
    if (c == ':' || c == '-' || c == '.' || c == '=' || c == '_' || c == ',') return 180;
    if (c >= 'A' && c <= 'Z') return 150;
    if (c >= 0x80) return 90;
    return 100;
}

}  // namespace

SubstringFinder::SubstringFinder(std::string_view needle) : needle_(needle) {
    if (needle_.empty()) return;
    int best1 = 1000, best2 = 1000;
    for (size_t i = 0; i < needle_.size(); ++i) {
        const int f = ByteFrequency(static_cast<unsigned char>(needle_[i]));
        if (f < best1) {
            best2 = best1;
            rare2_ = rare1_;
            best1 = f;
            rare1_ = i;
        } else if (f < best2 && needle_[i] != needle_[rare1_]) {
            best2 = f;
            rare2_ = i;
        }
    }
    if (needle_.size() == 1) rare2_ = rare1_;
    if (best2 == 1000) {
        // All bytes alike: use the last byte as the second filter.
        rare2_ = needle_.size() - 1;
        best2 = best1;
    }
    rarity_ = best1 + best2 - static_cast<int>(std::min<size_t>(needle_.size(), 32)) * 4;
}

const char* SubstringFinder::Find(const char* begin, const char* end) const {
    const size_t n = needle_.size();
    if (n == 0) return begin;
    if (static_cast<size_t>(end - begin) < n) return nullptr;
    const char* last = end - n;  // last possible start
    const char* needle = needle_.data();
    if (n == 1) return static_cast<const char*>(std::memchr(begin, needle[0], end - begin));

    const char* p = begin;
#if defined(__SSE2__)
    const size_t hi = rare1_ > rare2_ ? rare1_ : rare2_;
    const __m128i v1 = _mm_set1_epi8(needle[rare1_]);
    const __m128i v2 = _mm_set1_epi8(needle[rare2_]);
    // Loads at p + rare1_ and p + rare2_ stay inside [begin, end).
    while (p + hi + 16 <= end) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + rare1_));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + rare2_));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, v1), _mm_cmpeq_epi8(b, v2))));
        while (mask) {
            const char* cand = p + __builtin_ctz(mask);
            if (cand > last) return nullptr;
            if (std::memcmp(cand, needle, n) == 0) return cand;
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    const char c1 = needle[rare1_];
    for (; p <= last; ++p) {
        p = static_cast<const char*>(std::memchr(p + rare1_, c1, last - p + 1));
        if (!p) return nullptr;
        p -= rare1_;
        if (std::memcmp(p, needle, n) == 0) return p;
    }
    return nullptr;
}

}  // namespace tallyrook
