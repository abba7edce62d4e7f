/*
 * Changes the case of ASCII letters and drops CRs over whole blocks of bytes, with the case loops
 * built for both AVX2 and plain processors.
 */
#include "base/Ascii.h"

#include <cstring>

namespace tallyrook {

__attribute__((target_clones("avx2", "default"))) void AsciiLowerBlock(const char* src, char* dst,
                                                                       size_t n) {
    for (size_t i = 0; i < n; ++i)
        dst[i] = AsciiLower(src[i]);
}

__attribute__((target_clones("avx2", "default"))) void AsciiUpperBlock(const char* src, char* dst,
                                                                       size_t n) {
    for (size_t i = 0; i < n; ++i)
        dst[i] = AsciiUpper(src[i]);
}

size_t RemoveCarriageReturns(char* p, size_t n) {
    char* cr = static_cast<char*>(std::memchr(p, '\r', n));
    if (!cr) return n;
    char* out = cr;
    const char* in = cr + 1;
    const char* end = p + n;
    while (in < end) {
        const char* next = static_cast<const char*>(std::memchr(in, '\r', end - in));
        const char* stop = next ? next : end;
        // Source and target can overlap, hence memmove. In "a\r\nb\r\n" the runs "\nb" and "\n"
        // move to offsets 1 and 3, and 4 is returned.
        std::memmove(out, in, stop - in);
        out += stop - in;
        in = next ? next + 1 : end;
    }
    return out - p;
}

}  // namespace tallyrook
