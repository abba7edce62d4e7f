#pragma once
// The bytes that change how the lines around them read, for searches that
// must stop at them: a byte 1A (the file ends there) and a CR not directly
// followed by LF (dropped from the line's text, so it may split a term).

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "sources/LineRules.h"

namespace tallyrook {

// True when the byte at q is one; a CR's next byte is looked at before
// `end` only (a CR last in the range counts as followed).
inline bool IsGuardByte(const char* q, const char* end) {
    return *q == kEndOfFileByte || (*q == '\r' && q + 1 < end && q[1] != '\n');
}

// The first such byte in [p, stop), or nullptr.
inline const char* FirstGuardByte(const char* p, const char* stop, const char* end) {
    for (; p < stop; ++p)
        if ((*p == '\r' || *p == kEndOfFileByte) && IsGuardByte(p, end)) return p;
    return nullptr;
}

#if defined(__x86_64__)
// Bits of the CR and 1A bytes among 32 loaded bytes (to be checked with IsGuardByte).
__attribute__((target("avx2"))) inline uint32_t GuardCandidates(__m256i bytes) {
    const __m256i cr = _mm256_set1_epi8('\r'), eof = _mm256_set1_epi8(kEndOfFileByte);
    return static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, cr), _mm256_cmpeq_epi8(bytes, eof))));
}

// FirstGuardByte, 32 bytes at a time (CPUs with AVX2).
__attribute__((target("avx2"))) inline const char* FirstGuardByteAvx2(const char* p,
                                                                      const char* stop,
                                                                      const char* end) {
    for (; stop - p >= 32; p += 32) {
        uint32_t marks = GuardCandidates(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        for (; marks; marks &= marks - 1)
            if (IsGuardByte(p + __builtin_ctz(marks), end)) return p + __builtin_ctz(marks);
    }
    return FirstGuardByte(p, stop, end);
}

#endif

}  // namespace tallyrook
