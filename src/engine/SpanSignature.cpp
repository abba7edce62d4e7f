#include "engine/SpanSignature.h"

#include <algorithm>
#include <cstring>

#include "base/Ascii.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tallyrook {
namespace {

constexpr size_t kPiece = size_t{64} << 10;
constexpr uint8_t kMarked = 0x80;  // the byte's top bit, as a movemask reads it

inline uint32_t Load24(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v & 0xFFFFFF;
}

inline bool Plain(char c) {
    return c != '\r' && c != '\n' && c != '\0';
}

// dst = src with A..Z as a..z; true when a CR in it is not followed by a LF
// (the last byte counts as followed by one: the next piece tells).
__attribute__((target_clones("avx2", "default"))) bool FoldFindingLoneCr(const char* src, char* dst,
                                                                         size_t n) {
    unsigned char lone = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        dst[i] = AsciiLower(src[i]);
        lone |= (src[i] == '\r') & (src[i + 1] != '\n');
    }
    if (n > 0) dst[n - 1] = AsciiLower(src[n - 1]);
    return lone != 0;
}

}  // namespace

SignatureBuilder::SignatureBuilder(unsigned spanShift)
    : sigShift_(SignatureShift(spanShift)),
      marks_(size_t{1} << SignatureShift(spanShift)),
      scratch_(kPiece + 8) {}

void SignatureBuilder::Add(const char* p, size_t n) {
    while (n > 0) {
        const size_t take = std::min(n, kPiece);
        // scratch_: the carried bytes at [2 - carried_, 2), then this piece
        // folded and without CRs; a trigram needs its three bytes there.
        char* s = scratch_.data();
        // A line's text has no CR. Those before a LF only ever join the LF
        // in a trigram, and no term holds a LF: they may stay. A lone one
        // goes, so that the bytes around it make their trigram; so does one
        // that ends the piece, whose next byte is not known yet.
        const bool loneCr = FoldFindingLoneCr(p, s + 2, take) || p[take - 1] == '\r';
        const size_t len = 2 + (loneCr ? RemoveCarriageReturns(s + 2, take) : take);
        const size_t from = 2 - carried_;
        if (len >= from + 3) {
            // A byte per bit: plain stores, where setting bits would load
            // each word first and wait on the store before it.
            uint8_t* marks = marks_.data();
            const unsigned sigShift = sigShift_;
            const size_t last = len - 3;  // the last trigram's start
            size_t i = from;
            // Six trigrams from each eight bytes loaded.
            for (; i + 8 <= len; i += 6) {
                uint64_t w;
                std::memcpy(&w, s + i, 8);
                for (int k = 0; k < 6; ++k)
                    marks[TrigramSlot(static_cast<uint32_t>(w >> (8 * k)) & 0xFFFFFF, sigShift)] =
                        kMarked;
            }
            for (; i <= last; ++i)
                marks[TrigramSlot(Load24(s + i), sigShift)] = kMarked;
        }
        // Keep the last two bytes for the next piece's first trigrams.
        carried_ = std::min<size_t>(len - from, 2);
        std::memmove(s + 2 - carried_, s + len - carried_, carried_);
        p += take;
        n -= take;
    }
}

void SignatureBuilder::Finish(uint64_t* bits) {
    uint8_t* marks = marks_.data();
    const size_t words = marks_.size() / 64;
    for (size_t w = 0; w < words; ++w) {
        const uint8_t* m = marks + w * 64;
        uint64_t v = 0;
#if defined(__x86_64__)
        for (int q = 0; q < 4; ++q) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 16 * q));
            v |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(x))} << (16 * q);
        }
#else
        for (int j = 0; j < 64; ++j)
            v |= uint64_t{m[j] != 0} << j;
#endif
        bits[w] |= v;
    }
    std::memset(marks, 0, marks_.size());
    carried_ = 0;
}

std::vector<uint32_t> TermSlots(std::string_view term, unsigned spanShift) {
    std::vector<uint32_t> slots;
    if (term.size() < 3) return slots;
    const unsigned sigShift = SignatureShift(spanShift);
    for (size_t i = 0; i + 3 <= term.size(); ++i) {
        const char a = term[i], b = term[i + 1], c = term[i + 2];
        if (!Plain(a) || !Plain(b) || !Plain(c)) continue;
        const uint32_t trigram = static_cast<uint8_t>(AsciiLower(a)) |
                                 static_cast<uint32_t>(static_cast<uint8_t>(AsciiLower(b))) << 8 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(AsciiLower(c))) << 16;
        slots.push_back(TrigramSlot(trigram, sigShift));
    }
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    return slots;
}

namespace {

constexpr uint64_t kSumKey[8] = {
    0xbe4ba423396cfeb8ull, 0x1cad21f72c81017cull, 0xdb979083e96dd4deull, 0x1f67b3b7a4a44072ull,
    0x78e5c0cc4ee679cbull, 0x2172ffcc7dd05a82ull, 0x8e2443f7744608b8ull, 0x4c263a81e69035e0ull};

// Eight lanes of 64 bits, each adding its word and the product of the word's
// halves (after a key is mixed in). Returns the bytes taken: whole 64s.
size_t SumStripes(const char* p, size_t n, uint64_t acc[8]) {
    size_t i = 0;
    for (; i + 64 <= n; i += 64)
        for (int l = 0; l < 8; ++l) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * l, 8);
            const uint64_t x = w ^ kSumKey[l];
            acc[l] += w + (x & 0xFFFFFFFFu) * (x >> 32);
        }
    return i;
}

#if defined(__x86_64__)
// The same sums, two lanes of four at a time.
__attribute__((target("avx2"))) size_t SumStripesAvx2(const char* p, size_t n, uint64_t acc[8]) {
    __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc));
    __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + 4));
    const __m256i k0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kSumKey));
    const __m256i k1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kSumKey + 4));
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        const __m256i x0 = _mm256_xor_si256(d0, k0), x1 = _mm256_xor_si256(d1, k1);
        const __m256i m0 = _mm256_mul_epu32(x0, _mm256_srli_epi64(x0, 32));
        const __m256i m1 = _mm256_mul_epu32(x1, _mm256_srli_epi64(x1, 32));
        a0 = _mm256_add_epi64(a0, _mm256_add_epi64(d0, m0));
        a1 = _mm256_add_epi64(a1, _mm256_add_epi64(d1, m1));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc), a0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + 4), a1);
    return i;
}
#endif

}  // namespace

uint64_t SpanChecksum(const char* p, size_t n) {
    uint64_t acc[8] = {1, 2, 3, 4, 5, 6, 7, 8};
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    size_t i = avx2 ? SumStripesAvx2(p, n, acc) : SumStripes(p, n, acc);
#else
    size_t i = SumStripes(p, n, acc);
#endif
    constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full;
    uint64_t h = n * kP1;
    for (int l = 0; l < 8; ++l) {
        h ^= acc[l] * kP2;
        h = ((h << 31) | (h >> 33)) * kP1;
    }
    for (; i < n; ++i) {
        h ^= static_cast<uint8_t>(p[i]);
        h *= kP1;
    }
    h ^= h >> 29;
    h *= kP2;
    return h ^ (h >> 32);
}

}  // namespace tallyrook
