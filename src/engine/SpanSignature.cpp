#include "engine/SpanSignature.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/Ascii.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tallyrook {
namespace {

constexpr size_t kPiece = size_t{64} << 10;
// Bytes of the stream kept from piece to piece: enough for the longest gram.
constexpr size_t kCarry = 16;
static_assert(kNumberGram <= 8 && kDigitGram <= 8 && kNumberGram < kCarry && kNumberContext >= 1,
              "a gram is one 64-bit word and holds the byte before its run of digits");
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

// What the gram rules ask of each byte of a piece: bit j of word w stands
// for byte 64 * w + j.
struct ByteClasses {
    uint64_t* Digits;      // 0..9
    uint64_t* Separators;  // what joins the parts of a date or a time
    uint64_t* Lfs;
};

inline bool IsSeparator(char c) {
    return c == '-' || c == ':' || c == ' ';
}

void MarkClassesPlain(const char* p, size_t words, const ByteClasses& out) {
    for (size_t w = 0; w < words; ++w) {
        const char* q = p + 64 * w;
        uint64_t digits = 0, separators = 0, lfs = 0;
#if defined(__x86_64__)
        const __m128i below = _mm_set1_epi8('0' - 1), above = _mm_set1_epi8('9' + 1);
        const __m128i dash = _mm_set1_epi8('-'), colon = _mm_set1_epi8(':'),
                      space = _mm_set1_epi8(' '), lf = _mm_set1_epi8('\n');
        for (int k = 0; k < 4; ++k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
            const __m128i d = _mm_and_si128(_mm_cmpgt_epi8(x, below), _mm_cmplt_epi8(x, above));
            const __m128i sep =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, dash), _mm_cmpeq_epi8(x, colon)),
                             _mm_cmpeq_epi8(x, space));
            const unsigned at = 16 * k;
            digits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(d))} << at;
            separators |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(sep))} << at;
            lfs |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf)))} << at;
        }
#else
        for (int j = 0; j < 64; ++j) {
            digits |= uint64_t{IsDigit(q[j])} << j;
            separators |= uint64_t{IsSeparator(q[j])} << j;
            lfs |= uint64_t{q[j] == '\n'} << j;
        }
#endif
        out.Digits[w] = digits;
        out.Separators[w] = separators;
        out.Lfs[w] = lfs;
    }
}

#if defined(__x86_64__)
// The same, 32 bytes at a time.
__attribute__((target("avx2"))) void MarkClassesAvx2(const char* p, size_t words,
                                                     const ByteClasses& out) {
    const __m256i below = _mm256_set1_epi8('0' - 1), above = _mm256_set1_epi8('9' + 1);
    const __m256i dash = _mm256_set1_epi8('-'), colon = _mm256_set1_epi8(':'),
                  space = _mm256_set1_epi8(' '), lf = _mm256_set1_epi8('\n');
    for (size_t w = 0; w < words; ++w) {
        const char* q = p + 64 * w;
        uint64_t digits = 0, separators = 0, lfs = 0;
        for (int k = 0; k < 2; ++k) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32 * k));
            const __m256i d =
                _mm256_and_si256(_mm256_cmpgt_epi8(x, below), _mm256_cmpgt_epi8(above, x));
            const __m256i sep = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(x, dash), _mm256_cmpeq_epi8(x, colon)),
                _mm256_cmpeq_epi8(x, space));
            const unsigned at = 32 * k;
            digits |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(d))} << at;
            separators |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(sep))} << at;
            lfs |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, lf)))}
                   << at;
        }
        out.Digits[w] = digits;
        out.Separators[w] = separators;
        out.Lfs[w] = lfs;
    }
}
#endif

void MarkClasses(const char* p, size_t words, const ByteClasses& out) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return MarkClassesAvx2(p, words, out);
#endif
    MarkClassesPlain(p, words, out);
}

// Whether a number gram starts at g: its run of digits starts at
// g[kNumberContext], and is not a part of a date or a time after the first.
inline bool NumberGramAt(const char* g) {
    static_assert(kNumberContext == 3, "the rule reads the bytes before the digits");
    return IsDigit(g[3]) && !IsDigit(g[2]) && !(IsSeparator(g[2]) && IsDigit(g[1]));
}

// Bit j: bit j - k of the bits, word w taking its low bits from word w - 1.
inline uint64_t Back(const uint64_t* bits, size_t w, unsigned k) {
    return (bits[w] << k) | (w > 0 ? bits[w - 1] >> (64 - k) : 0);
}

// The bits with index in [from, to) of a word whose bit 0 is index `base`.
inline uint64_t Within(uint64_t v, size_t base, size_t from, size_t to) {
    if (to <= base || from >= base + 64) return 0;
    if (from > base) v &= ~uint64_t{0} << (from - base);
    if (to < base + 64) v &= (uint64_t{1} << (to - base)) - 1;
    return v;
}

}  // namespace

namespace {

// The bits of the gram whose n bytes are the low ones of w (the rest zero).
inline GramBits SlotsOfWord(uint64_t w, size_t n, unsigned sigShift) {
    // The length in the top byte, which a gram of 7 bytes or fewer leaves free.
    // Two multiplications of their own (their top bits): two bits as good as
    // independent, and neither waits on the other.
    w ^= uint64_t{n} << 59;
    const uint32_t half = uint32_t{1} << sigShift;
    return {half + static_cast<uint32_t>((w * 0x9E3779B97F4A7C15ull) >> (64 - sigShift)),
            half + static_cast<uint32_t>((w * 0xD6E8FEB86659FD93ull) >> (64 - sigShift))};
}

// The gram of n bytes at p, where 8 bytes may be read.
template <size_t n>
inline GramBits SlotsAt(const char* p, unsigned sigShift) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (n < 8) w &= (uint64_t{1} << (8 * n)) - 1;
    return SlotsOfWord(w, n, sigShift);
}

}  // namespace

GramBits GramSlots(const char* p, size_t n, unsigned sigShift) {
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    return SlotsOfWord(w, n, sigShift);
}

SignatureBuilder::SignatureBuilder(unsigned spanShift)
    : sigShift_(SignatureShift(spanShift)),
      marks_(size_t{1} << SignatureShift(spanShift)),
      grams_((size_t{1} << SignatureShift(spanShift)) / 64),
      scratch_(kCarry + kPiece + 64),
      classes_(3 * ((kCarry + kPiece + 63) / 64 + 1)),
      // At most one number and one digit gram a byte, and 8 more written.
      starts_(2 * (kCarry + kPiece) + 16) {}

void SignatureBuilder::Add(const char* p, size_t n) {
    while (n > 0) {
        const size_t take = std::min(n, kPiece);
        // scratch_: the carried bytes at [kCarry - carried_, kCarry), then this
        // piece folded and without lone CRs; a gram needs its bytes there.
        char* s = scratch_.data();
        // A line's text has no CR. Those before a LF only ever join the LF
        // in a gram, and no term holds a LF: they may stay. A lone one
        // goes, so that the bytes around it make their grams; so does one
        // that ends the piece, whose next byte is not known yet.
        const bool loneCr = FoldFindingLoneCr(p, s + kCarry, take) || p[take - 1] == '\r';
        const size_t len = kCarry + (loneCr ? RemoveCarriageReturns(s + kCarry, take) : take);
        const size_t start = kCarry - carried_;
        const size_t from = kCarry - std::min<size_t>(carried_, 2);
        uint8_t* marks = marks_.data();
        const unsigned sigShift = sigShift_;
        if (len >= from + 3) {
            // A byte per bit: plain stores, where setting bits would load
            // each word first and wait on the store before it.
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
        AddGrams(s, start, len);
        // Keep the last bytes for the next piece's first grams.
        carried_ = std::min(len - start, kCarry);
        std::memmove(s + kCarry - carried_, s + len - carried_, carried_);
        p += take;
        n -= take;
    }
}

// The number and digit grams of s[start, len) that end past kCarry: those
// that end before were added with the piece before.
void SignatureBuilder::AddGrams(const char* s, size_t start, size_t len) {
    const unsigned sigShift = sigShift_;
    // The grams are few (a tenth of the bytes or so): bits set in place,
    // which keeps the half in the first level of cache.
    uint64_t* bits = grams_.data() - ((size_t{1} << sigShift) / 64);
    auto mark = [bits](GramBits b) {
        bits[b.First >> 6] |= uint64_t{1} << (b.First & 63);
        bits[b.Second >> 6] |= uint64_t{1} << (b.Second & 63);
    };
    const size_t words = (len + 63) / 64;
    const size_t stride = classes_.size() / 3;
    uint64_t* d = classes_.data();
    const ByteClasses classes{d, d + stride, d + 2 * stride};
    MarkClasses(s, words, classes);
    d[words] = 0;
    // A number gram of the digits starting at i spans [i - kNumberContext,
    // i - kNumberContext + kNumberGram); a digit gram at g, [g, g + kDigitGram).
    const size_t numberFrom =
        std::max(start + kNumberContext, kCarry + kNumberContext + 1 - kNumberGram);
    const size_t numberTo =
        len + kNumberContext + 1 >= kNumberGram ? len + kNumberContext + 1 - kNumberGram : 0;
    const size_t digitFrom = std::max(start, kCarry + 1 - kDigitGram);
    const size_t digitTo = len + 1 >= kDigitGram ? len + 1 - kDigitGram : 0;
    const size_t firstWord = std::min(numberFrom, digitFrom) / 64;
    // First where the grams start, then their bits: two loops that keep
    // their branches apart, the second a straight run of loads and stores.
    uint32_t* at = starts_.data();
    auto flatten = [](uint32_t*& to, uint64_t m, size_t base) {
        // Eight written whatever the count, as many kept as there are: a
        // branch taken only for a word of more than eight.
        const auto n = static_cast<uint32_t>(__builtin_popcountll(m));
        uint32_t* out = to;
        do {
            for (int k = 0; k < 8; ++k) {
                out[k] = static_cast<uint32_t>(
                    base + static_cast<size_t>(__builtin_ctzll(m | (uint64_t{1} << 63))));
                m &= m - 1;
            }
            out += 8;
        } while (m);
        to += n;
    };
    // Number grams from the front of starts_, digit grams from its back.
    uint32_t* back = starts_.data() + starts_.size() / 2;
    uint32_t* const digitGrams = back;
    for (size_t w = firstWord; w < words; ++w) {
        const uint64_t v = classes.Digits[w];
        // Where a run of digits starts (a digit after a byte that is none),
        // but for the parts of a date or time after the first, and a
        // number at a line's start, whose gram holds the LF before it.
        const uint64_t starts =
            v & ~Back(classes.Digits, w, 1) &
            ~(Back(classes.Separators, w, 1) & Back(classes.Digits, w, 2)) &
            ~(Back(classes.Lfs, w, 1) | Back(classes.Lfs, w, 2) | Back(classes.Lfs, w, 3));
        flatten(at, Within(starts, 64 * w, numberFrom, numberTo), 64 * w - kNumberContext);
        // Where kDigitGram digits in a row start.
        const uint64_t next = classes.Digits[w + 1];
        uint64_t run = v;
        for (unsigned k = 1; k < kDigitGram; ++k)
            run &= (v >> k) | (next << (64 - k));
        flatten(back, Within(run, 64 * w, digitFrom, digitTo), 64 * w);
    }
    const auto numbers = static_cast<uint32_t>(at - starts_.data());
    const auto digits = static_cast<uint32_t>(back - digitGrams);
    const uint32_t* all = starts_.data();
    for (uint32_t i = 0; i < numbers; ++i)
        mark(SlotsAt<kNumberGram>(s + all[i], sigShift));
    for (uint32_t i = 0; i < digits; ++i)
        mark(SlotsAt<kDigitGram>(s + digitGrams[i], sigShift));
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
    for (size_t w = 0; w < grams_.size(); ++w)
        bits[words + w] |= grams_[w];
    std::memset(marks, 0, marks_.size());
    std::fill(grams_.begin(), grams_.end(), 0);
    carried_ = 0;
}

std::vector<uint32_t> TermSlots(std::string_view term, unsigned spanShift) {
    std::vector<uint32_t> slots;
    if (term.size() < 3) return slots;
    const unsigned sigShift = SignatureShift(spanShift);
    std::string t(term);
    for (char& c : t)
        c = AsciiLower(c);
    const size_t n = t.size();
    for (size_t i = 0; i + 3 <= n; ++i) {
        const char a = t[i], b = t[i + 1], c = t[i + 2];
        if (!Plain(a) || !Plain(b) || !Plain(c)) continue;
        const uint32_t trigram = static_cast<uint8_t>(a) |
                                 static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16;
        slots.push_back(TrigramSlot(trigram, sigShift));
    }
    auto add = [&](size_t at, size_t len) {
        if (!std::all_of(t.begin() + at, t.begin() + at + len, Plain)) return;
        const GramBits b = GramSlots(t.data() + at, len, sigShift);
        slots.push_back(b.First);
        slots.push_back(b.Second);
    };
    for (size_t g = 0; g + kNumberGram <= n; ++g)
        if (NumberGramAt(t.data() + g)) add(g, kNumberGram);
    for (size_t g = 0; g + kDigitGram <= n; ++g)
        if (std::all_of(t.begin() + g, t.begin() + g + kDigitGram, IsDigit)) add(g, kDigitGram);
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
