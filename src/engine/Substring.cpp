/*
 * Finds a needle in a byte range by looking for its bytes expected to be rare, and compares the
 * whole needle only where they fit. The constructor picks two offsets by a frequency table, either
 * the built-in one or one counted from a sample, and the searches only read them. Find chooses
 * among AVX2, SSE2 and scalar loops; the vector loops leave a remainder too short for their loads
 * to the scalar one. FindOrGuard runs the same search but stops at the first guard byte if no
 * occurrence comes before it.
 */
#include "engine/Substring.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/CpuFeatures.h"
#include "engine/GuardBytes.h"
#include "engine/RequestLanguage.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tallyrook {
namespace {

// Shared by all finders and read anew at each search, so a change also reaches finders already
// built. Relaxed order is enough, as no other data is published through it.
std::atomic<SubstringSearch> forcedSearch{SubstringSearch::Fastest};

}  // namespace

void ForceSubstringSearch(SubstringSearch search) {
    forcedSearch.store(search, std::memory_order_relaxed);
}

const ByteFrequencies& DefaultLogFrequencies() {
    static const ByteFrequencies table = [] {
        ByteFrequencies f{};
        static const char kCommon[] = "etaoinsrhldcumfpgwybvk";
        // Ordered from common to rare, 3 apart: 'e' gets 220, 't' 217 and 'k', the last, 157. The
        // letters left out get 140, below them all.
        for (int c = 1; c < 256; ++c) {
            // The weights matter only relative to each other. The loop starts at 1, so the zero
            // byte keeps weight 0 and counts as the rarest; strchr would also match it to a
            // string's terminator.
            uint32_t v = 100;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                v = 250;
            } else if (c >= '0' && c <= '9') {
                v = 230;
            } else if (c >= 'a' && c <= 'z') {
                const char* p = std::strchr(kCommon, c);
                v = p ? 220 - static_cast<uint32_t>(p - kCommon) * 3 : 140;
            } else if (std::strchr(":-.=_,", c)) {
                v = 180;
            } else if (c >= 'A' && c <= 'Z') {
                v = 150;
            } else if (c >= 0x80) {
                v = 90;
            }
            f[c] = v;
        }
        return f;
    }();
    return table;
}

ByteFrequencies MeasureFrequencies(std::string_view sample) {
    ByteFrequencies f{};
    for (unsigned char c : sample)
        ++f[c];
    return f;
}

// An empty needle returns before the offsets and byte pairs are chosen, so Find and FindOrGuard
// must keep it away from the loops that use them. With case folded the needle is stored in lower
// case, which EqualAt relies on.
SubstringFinder::SubstringFinder(std::string_view needle, bool caseSensitive,
                                 const ByteFrequencies& freq)
    : needle_(needle), caseSensitive_(caseSensitive) {
    if (needle_.empty()) return;
    if (!caseSensitive_) AsciiLowerBlock(needle_.data(), needle_.data(), needle_.size());
    // With case folded, a letter occurs as often as its two cases together.
    auto f = [&](size_t i) -> uint64_t {
        const char c = needle_[i];
        const char o = caseSensitive_ ? c : AsciiOtherCase(c);
        return freq[static_cast<unsigned char>(c)] +
               (o != c ? freq[static_cast<unsigned char>(o)] : 0);
    };
    // The rarest byte, then the rarest other byte value; when all bytes are
    // alike the last one serves, as a far-apart pair still filters well.
    for (size_t i = 1; i < needle_.size(); ++i)
        if (f(i) < f(rare1_)) rare1_ = i;
    // With the default table and case kept, "error" weighs e 220, r 199, o 211: rare1_ is 1 (the
    // first 'r') and rare2_ is 3 (the 'o'), as ties keep the earlier offset.
    rare2_ = needle_.size() - 1;
    bool found = false;
    for (size_t i = 0; i < needle_.size(); ++i) {
        if (needle_[i] == needle_[rare1_]) continue;
        if (!found || f(i) < f(rare2_)) rare2_ = i;
        found = true;
    }
    // A lower product means fewer expected candidates; "error" gives 200 * 212 = 42400. Adding 1
    // keeps a byte that never occurred in the sample from making the product 0 whatever the other
    // byte is.
    rarity_ = (f(rare1_) + 1) * ((found ? f(rare2_) : f(rare1_)) + 1);
    c1_[0] = needle_[rare1_];
    c1_[1] = caseSensitive_ ? c1_[0] : AsciiOtherCase(c1_[0]);
    c2_[0] = needle_[rare2_];
    c2_[1] = caseSensitive_ ? c2_[0] : AsciiOtherCase(c2_[0]);
}

// The caller must make sure that a whole needle's length is readable at p. Only the text is folded
// here, since the needle already is.
bool SubstringFinder::EqualAt(const char* p) const {
    if (caseSensitive_) return std::memcmp(p, needle_.data(), needle_.size()) == 0;
    for (size_t i = 0; i < needle_.size(); ++i)
        if (AsciiLower(p[i]) != needle_[i]) return false;
    return true;
}

const char* SubstringFinder::FindScalar(const char* p, const char* end) const {
    const size_t n = needle_.size();
    if (static_cast<size_t>(end - p) < n) return nullptr;
    const char* last = end - n;
    if (c1_[0] == c1_[1]) {
        // One byte to look for: memchr is the fastest filter there is.
        while (p <= last) {
            // The search runs over the places the rare byte can take, from p + rare1_ to last +
            // rare1_, so a hit moved back by rare1_ is a start no later than last.
            p = static_cast<const char*>(std::memchr(p + rare1_, c1_[0], last - p + 1));
            if (!p) return nullptr;
            p -= rare1_;
            if (EqualAt(p)) return p;
            ++p;
        }
        return nullptr;
    }
    for (; p <= last; ++p) {
        const char a = p[rare1_];
        if ((a == c1_[0] || a == c1_[1]) && EqualAt(p)) return p;
    }
    return nullptr;
}

#if defined(__x86_64__)
// Tests 32 starts at a time: bit k of the mask is set when both chosen bytes fit a needle starting
// at p + k. The range must be at least as long as the needle, or last would lie before p.
__attribute__((target("avx2"))) const char* SubstringFinder::FindAvx2(const char* p,
                                                                      const char* end) const {
    const char* last = end - needle_.size();
    const size_t hi = std::max(rare1_, rare2_);
    const __m256i a0 = _mm256_set1_epi8(c1_[0]), a1 = _mm256_set1_epi8(c1_[1]);
    const __m256i b0 = _mm256_set1_epi8(c2_[0]), b1 = _mm256_set1_epi8(c2_[1]);
    // Loads at p + rare1_ and p + rare2_ stay inside [begin, end).
    while (p + hi + 32 <= end) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + rare1_));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + rare2_));
        const __m256i ma = _mm256_or_si256(_mm256_cmpeq_epi8(a, a0), _mm256_cmpeq_epi8(a, a1));
        const __m256i mb = _mm256_or_si256(_mm256_cmpeq_epi8(b, b0), _mm256_cmpeq_epi8(b, b1));
        uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(ma, mb)));
        while (mask) {
            const char* cand = p + __builtin_ctz(mask);
            // The loads cover the two chosen bytes, not the whole needle, so a candidate near the
            // end may have too little text after it. Candidates come in rising order, so all later
            // ones are too late as well.
            if (cand > last) return nullptr;
            if (EqualAt(cand)) return cand;
            mask &= mask - 1;
        }
        p += 32;
    }
    // Starts before p are ruled out by now. A range shorter than hi + 32 bytes comes here without
    // any vector step.
    return FindScalar(p, end);
}
#endif

#if defined(__x86_64__)
// FindAvx2 with the guard bytes looked for in the same loads: the vector
// read at p + rare1_ covers every byte once as p steps on, and the one a byte
// further on tells a lone CR from the CR of a CR LF line end. The inner loop
// calls nothing, so its constants stay in registers.
__attribute__((target("avx2"))) const char* SubstringFinder::FindOrGuardAvx2(const char* begin,
                                                                             const char* end,
                                                                             bool& atGuard) const {
    // The bytes before the first vector's reach are looked at one by one.
    const char* p = begin;
    const char* guard = FirstGuardByte(p, std::min(end, p + rare1_), end);
    const size_t hi = std::max(rare1_, rare2_);
    const char* last = end - needle_.size();
    bool tail = false;
    while (!guard && !tail) {
        const __m256i a0 = _mm256_set1_epi8(c1_[0]), a1 = _mm256_set1_epi8(c1_[1]);
        const __m256i b0 = _mm256_set1_epi8(c2_[0]), b1 = _mm256_set1_epi8(c2_[1]);
        const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
        const __m256i eof = _mm256_set1_epi8(kEndOfFileByte);
        uint32_t marks = 0, mask = 0;
        // 33 and not 32, because the load for next reads one byte beyond the one at p + rare1_.
        for (; p + hi + 33 <= end; p += 32) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + rare1_));
            const __m256i next =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + rare1_ + 1));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + rare2_));
            const __m256i lone =
                _mm256_andnot_si256(_mm256_cmpeq_epi8(next, lf), _mm256_cmpeq_epi8(a, cr));
            marks = static_cast<uint32_t>(
                _mm256_movemask_epi8(_mm256_or_si256(lone, _mm256_cmpeq_epi8(a, eof))));
            const __m256i ma = _mm256_or_si256(_mm256_cmpeq_epi8(a, a0), _mm256_cmpeq_epi8(a, a1));
            const __m256i mb = _mm256_or_si256(_mm256_cmpeq_epi8(b, b0), _mm256_cmpeq_epi8(b, b1));
            mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(ma, mb)));
            if (marks | mask) break;
        }
        if (!(marks | mask)) {
            tail = true;
        } else if (marks) {
            // p stays where it is: an occurrence may still begin in this block before the guard
            // byte, and the bounded search after the loop looks for it.
            guard = p + rare1_ + __builtin_ctz(marks);
        } else {
            for (; mask; mask &= mask - 1) {
                const char* cand = p + __builtin_ctz(mask);
                // Only this block's candidates are given up. The guard bytes up to end must still
                // be looked for, so the function cannot return yet.
                if (cand > last) break;
                if (EqualAt(cand)) {
                    atGuard = false;
                    return cand;
                }
            }
            p += 32;
        }
    }
    // The vectors have checked the bytes before p + rare1_, so only the rest is left. On a short
    // range p + rare1_ may lie past end, hence the min.
    if (!guard) guard = FirstGuardByte(std::min(end, p + rare1_), end, end);
    // Occurrences before the guard byte end before it: none holds one.
    const char* limit = guard ? guard : end;
    // FindAvx2 does not check the length itself, and a guard byte may stand closer to p than a
    // needle's length.
    const char* hit =
        limit - p >= static_cast<ptrdiff_t>(needle_.size()) ? FindAvx2(p, limit) : nullptr;
    atGuard = !hit && guard;
    return hit ? hit : guard;
}
#endif

#if defined(__SSE2__)
// The same filter as FindAvx2 with 16 starts to a step, and the same precondition that the range
// holds at least a needle's length.
const char* SubstringFinder::FindSse2(const char* p, const char* end) const {
    const char* last = end - needle_.size();
    const size_t hi = std::max(rare1_, rare2_);
    const __m128i a0 = _mm_set1_epi8(c1_[0]), a1 = _mm_set1_epi8(c1_[1]);
    const __m128i b0 = _mm_set1_epi8(c2_[0]), b1 = _mm_set1_epi8(c2_[1]);
    while (p + hi + 16 <= end) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + rare1_));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + rare2_));
        const __m128i ma = _mm_or_si128(_mm_cmpeq_epi8(a, a0), _mm_cmpeq_epi8(a, a1));
        const __m128i mb = _mm_or_si128(_mm_cmpeq_epi8(b, b0), _mm_cmpeq_epi8(b, b1));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(ma, mb)));
        while (mask) {
            const char* cand = p + __builtin_ctz(mask);
            if (cand > last) return nullptr;
            if (EqualAt(cand)) return cand;
            mask &= mask - 1;
        }
        p += 16;
    }
    return FindScalar(p, end);
}
#endif

// Returns the occurrence, the guard byte or null when there is neither; atGuard is true only for a
// guard byte. Without the one-pass AVX2 loop, the guard byte is found first and then bounds the
// search.
const char* SubstringFinder::FindOrGuard(const char* begin, const char* end, bool& atGuard) const {
#if defined(__x86_64__)
    if (CpuHasAvx2() && !needle_.empty() &&
        forcedSearch.load(std::memory_order_relaxed) == SubstringSearch::Fastest)
        return FindOrGuardAvx2(begin, end, atGuard);
#endif
    const char* guard = FirstGuardByte(begin, end, end);
    const char* hit = Find(begin, guard ? guard : end);
    atGuard = !hit && guard;
    return hit ? hit : guard;
}

const char* SubstringFinder::Find(const char* begin, const char* end) const {
    const size_t n = needle_.size();
    if (n == 0) return begin;
    // The vector loops count on this check, as they compute their last start without one.
    if (static_cast<size_t>(end - begin) < n) return nullptr;
    // Taken before the forced choice is read, so forcing a search does not change this case. A
    // single letter with case folded has two bytes to look for and goes on to the loops.
    if (n == 1 && c1_[0] == c1_[1])
        return static_cast<const char*>(std::memchr(begin, needle_[0], end - begin));
    [[maybe_unused]] const SubstringSearch search = forcedSearch.load(std::memory_order_relaxed);
#if defined(__x86_64__)
    // Fastest on a CPU without AVX2 falls through to SSE2 where that is compiled in, and otherwise
    // to the scalar loop.
    if (search == SubstringSearch::Fastest && CpuHasAvx2()) return FindAvx2(begin, end);
#endif
#if defined(__SSE2__)
    if (search != SubstringSearch::Scalar) return FindSse2(begin, end);
#endif
    return FindScalar(begin, end);
}

}  // namespace tallyrook
