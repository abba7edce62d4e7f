/*
 * Finds the first place in a text where one of many terms starts, with a hash table built once by
 * the constructor. Scan hashes the first width_ bytes at each position, looks the hash up in a bit
 * table, and hands marked positions to TermAt, which compares the terms of that hash in full.
 * Terms and text must go through the same fold and mask before hashing, or a term would be missed.
 * Find scans the whole range at once, while FindOrGuard goes stretch by stretch and also stops at
 * guard bytes.
 */
#include "engine/MultiSubstring.h"

#include <algorithm>
#include <cstring>

#include "base/Ascii.h"
#include "base/CpuFeatures.h"
#include "engine/GuardBytes.h"

namespace tallyrook {
namespace {

// Bits of the table: about 256 a term, so that few positions pass by chance,
// at most 2^18 (32 KiB, the first-level cache).
unsigned TableBits(size_t terms) {
    unsigned bits = 12;
    // Ten terms stay at 2^12 bits, a hundred need 25600 and get 2^15, and from 513 terms on the
    // table has its full 2^18.
    while (bits < 18 && (size_t{1} << bits) < terms * 256)
        ++bits;
    return bits;
}

}  // namespace

MultiSubstringFinder::MultiSubstringFinder(const std::vector<std::string>& needles,
                                           bool caseSensitive)
    : caseSensitive_(caseSensitive) {
    size_t shortest = 4;
    for (const std::string& n : needles) {
        if (n.empty()) {
            anyEmpty_ = true;
            continue;
        }
        needles_.push_back(n);
        if (!caseSensitive_)
            AsciiLowerBlock(needles_.back().data(), needles_.back().data(), n.size());
        shortest = std::min(shortest, n.size());
    }
    // One empty term is kept so that Empty() stays false. It gets no hash, since Find and
    // FindOrGuard answer for it before they scan.
    if (anyEmpty_) needles_.emplace_back();
    width_ = shortest;
    // Width 4 is set apart because a shift by 32 is undefined for a 32-bit value. A shortest term
    // of 2 bytes gives the mask 0xFFFF.
    keyMask_ = width_ == 4 ? 0xFFFFFFFFu : (uint32_t{1} << (8 * width_)) - 1;
    // Or-ing 0x20 makes A..Z equal to a..z (and a few other bytes equal to
    // each other, which only lets more positions through to the comparison).
    fold_ = caseSensitive_ ? 0 : 0x20202020u & keyMask_;
    const unsigned bits = TableBits(needles_.size());
    shift_ = 32 - bits;
    bits_.assign((size_t{1} << bits) / 64, 0);
    bucketStart_.assign((size_t{1} << bits) + 1, 0);

    std::vector<uint32_t> hashes(needles_.size());
    for (size_t i = 0; i < needles_.size(); ++i) {
        if (needles_[i].empty()) continue;
        uint32_t key = 0;
        std::memcpy(&key, needles_[i].data(), width_);
        hashes[i] = Hash((key | fold_) & keyMask_);
        bits_[hashes[i] >> 6] |= uint64_t{1} << (hashes[i] & 63);
        // Counted one slot up, so that the running sum below turns counts into starts. Hashes 5,
        // 9, 5 give start[5] = 0, start[6] to start[9] = 2 and start[10] = 3.
        ++bucketStart_[hashes[i] + 1];
    }
    for (size_t h = 1; h < bucketStart_.size(); ++h)
        bucketStart_[h] += bucketStart_[h - 1];
    bucketTerms_.resize(bucketStart_.back());
    // A copy serves as the write positions, because bucketStart_ itself must keep the starts for
    // TermAt.
    std::vector<uint32_t> fill(bucketStart_.begin(), bucketStart_.end() - 1);
    for (size_t i = 0; i < needles_.size(); ++i)
        if (!needles_[i].empty()) bucketTerms_[fill[hashes[i]]++] = static_cast<uint32_t>(i);
}

uint32_t MultiSubstringFinder::KeyAt(const char* p) const {
    uint32_t key;
    std::memcpy(&key, p, 4);
    return (key | fold_) & keyMask_;
}

// For positions with fewer than four bytes left. The absent bytes stay zero and are masked off, as
// Scan comes here only with width_ bytes or more at hand.
uint32_t MultiSubstringFinder::TailKeyAt(const char* p, const char* end) const {
    uint32_t key = 0;
    std::memcpy(&key, p, std::min<size_t>(4, end - p));
    return (key | fold_) & keyMask_;
}

bool MultiSubstringFinder::TermAt(const char* p, const char* end, uint32_t h) const {
    const size_t room = end - p;
    for (uint32_t k = bucketStart_[h]; k < bucketStart_[h + 1]; ++k) {
        const std::string& n = needles_[bucketTerms_[k]];
        // A longer term cannot fit, but a shorter one of the same hash still may, so the search
        // goes on.
        if (n.size() > room) continue;
        if (caseSensitive_) {
            if (std::memcmp(p, n.data(), n.size()) == 0) return true;
            continue;
        }
        // The term is already in small letters, so only the text is folded. This also turns away
        // pairs that merely share a key, such as '@' and '`', which or-ing 0x20 makes equal.
        size_t i = 0;
        while (i < n.size() && AsciiLower(p[i]) == n[i])
            ++i;
        if (i == n.size()) return true;
    }
    return false;
}

const char* MultiSubstringFinder::Scan(const char* p, const char* stop, const char* end) const {
    const size_t avail = end - p;
    if (avail < width_) return nullptr;
    // No term is shorter than width_, so none can start after this point. `stop` limits where a
    // term starts and `end` where it ends.
    stop = std::min(stop, end - width_ + 1);
    // Four-byte loads stay inside [p, end); the last few positions read less.
    const char* fast = avail >= 4 ? std::min(stop, end - 3) : p;
    for (; p < fast; ++p) {
        const uint32_t h = Hash(KeyAt(p));
        if (Marked(h) && TermAt(p, end, h)) return p;
    }
    for (; p < stop; ++p) {
        const uint32_t h = Hash(TailKeyAt(p, end));
        if (Marked(h) && TermAt(p, end, h)) return p;
    }
    return nullptr;
}

const char* MultiSubstringFinder::Find(const char* begin, const char* end) const {
    if (needles_.empty()) return nullptr;
    if (anyEmpty_) return begin;
    return Scan(begin, end, end);
}

const char* MultiSubstringFinder::FindOrGuard(const char* begin, const char* end,
                                              bool& atGuard) const {
    atGuard = false;
    if (needles_.empty()) return nullptr;
    if (anyEmpty_) return begin;
    // The guard bytes are looked for a stretch ahead of the term search, so
    // that both read the stretch while it is in the first-level cache.
    constexpr size_t kStretch = 4096;
    for (const char* p = begin; p < end;) {
        const char* stop = std::min(end, p + kStretch);
#if defined(__x86_64__)
        const char* guard =
            CpuHasAvx2() ? FirstGuardByteAvx2(p, stop, end) : FirstGuardByte(p, stop, end);
#else
        const char* guard = FirstGuardByte(p, stop, end);
#endif
        // A hit before the guard byte comes first in the text and wins. Without a guard the term
        // may run on to `end`, so one that starts two bytes before `stop` is found in this stretch
        // and not lost between two.
        if (const char* hit = Scan(p, guard ? guard : stop, guard ? guard : end)) return hit;
        if (guard) {
            atGuard = true;
            return guard;
        }
        p = stop;
    }
    return nullptr;
}

}  // namespace tallyrook
