#include "engine/SpanSignature.h"

#include <algorithm>
#include <cstring>

#include "base/Ascii.h"

#if defined(__x86_64__)
#include <emmintrin.h>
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
        AsciiLowerBlock(p, s + 2, take);
        const size_t len = 2 + RemoveCarriageReturns(s + 2, take);
        const size_t from = 2 - carried_;
        if (len >= from + 3) {
            // A byte per bit: plain stores, where setting bits would load
            // each word first and wait on the store before it.
            uint8_t* marks = marks_.data();
            const unsigned shift = 32 - sigShift_;
            const size_t last = len - 3;  // the last trigram's start
            for (size_t i = from; i <= last; ++i)
                marks[(Load24(s + i) * 0x9E3779B1u) >> shift] = kMarked;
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

uint64_t SpanChecksum(const char* p, size_t n) {
    constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full;
    auto round = [](uint64_t acc, uint64_t w) {
        acc += w * kP2;
        acc = (acc << 31) | (acc >> 33);
        return acc * kP1;
    };
    uint64_t a = 1, b = 2, c = 3, d = 4;
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        uint64_t w[4];
        std::memcpy(w, p + i, 32);
        a = round(a, w[0]);
        b = round(b, w[1]);
        c = round(c, w[2]);
        d = round(d, w[3]);
    }
    uint64_t h = round(round(round(round(n, a), b), c), d);
    for (; i < n; ++i)
        h = round(h, static_cast<uint8_t>(p[i]));
    h ^= h >> 29;
    h *= kP1;
    return h ^ (h >> 32);
}

}  // namespace tallyrook
