#pragma once
// Search for many fixed byte strings at once (pasted lists of player names,
// bot names to leave out). Every text position is tested with one hash of its
// first bytes against a bit table that fits the core's first-level cache; only
// positions whose hash some term shares are compared with those terms. The
// cost per byte stays the same whether there are ten terms or a thousand.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallyrook {

class MultiSubstringFinder {
  public:
    MultiSubstringFinder() = default;
    // With caseSensitive off, A..Z and a..z are the same letter in the terms
    // and the text. Empty terms occur everywhere.
    MultiSubstringFinder(const std::vector<std::string>& needles, bool caseSensitive);

    bool Empty() const { return needles_.empty(); }
    // Start of the first occurrence of any term in [begin, end), or nullptr.
    const char* Find(const char* begin, const char* end) const;
    // Like Find, and also stops at a byte 1A or a lone CR, as
    // SubstringFinder::FindOrGuard does.
    const char* FindOrGuard(const char* begin, const char* end, bool& atGuard) const;
    bool Occurs(std::string_view haystack) const {
        return Find(haystack.data(), haystack.data() + haystack.size()) != nullptr;
    }

  private:
    uint32_t KeyAt(const char* p) const;
    uint32_t TailKeyAt(const char* p, const char* end) const;
    uint32_t Hash(uint32_t key) const { return (key * 0x9E3779B1u) >> shift_; }
    bool Marked(uint32_t h) const { return (bits_[h >> 6] >> (h & 63)) & 1; }
    // Some term starts at p and ends by `end`.
    bool TermAt(const char* p, const char* end, uint32_t h) const;
    // First term start in [p, stop) whose term ends by `end`.
    const char* Scan(const char* p, const char* stop, const char* end) const;

    std::vector<std::string> needles_;  // folded to small letters when case is ignored
    bool caseSensitive_ = true;
    bool anyEmpty_ = false;
    size_t width_ = 4;  // bytes of each position that are hashed: the shortest term, at most 4
    uint32_t keyMask_ = 0;
    uint32_t fold_ = 0;  // or-ed into the key bytes when case is ignored
    unsigned shift_ = 0;
    std::vector<uint64_t> bits_;
    std::vector<uint32_t> bucketStart_;  // terms of hash h: bucketTerms_[start[h] .. start[h+1])
    std::vector<uint32_t> bucketTerms_;
};

}  // namespace tallyrook
