#include "base/Ascii.h"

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

}  // namespace tallyrook
