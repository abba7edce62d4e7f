#pragma once
// A set of column values, such as `--in COL=@FILE` reads: a line passes when
// its column's whole text is one of them, byte for byte. Built once, then
// only looked up, from many threads at once; a lookup allocates nothing and
// mostly touches one slot: the values' bytes live in one buffer, found again
// through an open addressing table whose slots also hold a part of each
// value's hash, and a mask of the values' lengths turns most texts of other
// lengths away before they are hashed.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tallyrook {

class ValueSet {
  public:
    // Adds a value; one already there is not added again.
    void Add(std::string_view value);
    bool Contains(std::string_view value) const {
        if (!(lengths_ >> LengthBit(value.size()) & 1)) return false;
        return slots_[Find(value, Hash(value))] != 0;
    }
    size_t Size() const { return entries_.size(); }
    // The values in the order they were first added.
    std::string_view Value(size_t i) const {
        return std::string_view(bytes_.data() + entries_[i].Offset, entries_[i].Length);
    }

    // A fast hash of a short text, 8 bytes a step.
    static uint64_t Hash(std::string_view text) {
        const char* p = text.data();
        size_t n = text.size();
        uint64_t h = n * 0x9E3779B97F4A7C15ull;
        for (; n >= 8; n -= 8, p += 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        if (n > 0) {
            uint64_t w = 0;
            std::memcpy(&w, p, n);
            h = (h ^ w) * 0x94D049BB133111EBull;
        }
        return h ^ (h >> 29);
    }

  private:
    struct Entry {
        uint32_t Length;
        size_t Offset;
    };
    static unsigned LengthBit(size_t length) { return length < 63 ? length : 63; }
    // The slot holding the value, or the free slot where it would go.
    size_t Find(std::string_view value, uint64_t hash) const {
        const size_t mask = slots_.size() - 1;
        const uint32_t tag = static_cast<uint32_t>(hash >> 32);
        for (size_t s = hash & mask;; s = (s + 1) & mask) {
            const uint64_t slot = slots_[s];
            if (slot == 0) return s;
            if (static_cast<uint32_t>(slot >> 32) != tag) continue;
            const Entry& e = entries_[static_cast<uint32_t>(slot) - 1];
            if (e.Length == value.size() &&
                (value.empty() ||
                 std::memcmp(bytes_.data() + e.Offset, value.data(), e.Length) == 0))
                return s;
        }
    }
    void Rehash(size_t slots);

    std::string bytes_;
    std::vector<Entry> entries_;
    // The high half of the value's hash, then its entry number + 1; 0: free.
    // A power of two long, at most half full.
    std::vector<uint64_t> slots_ = std::vector<uint64_t>(1, 0);
    uint64_t lengths_ = 0;  // bit n: a value of n bytes (63: of 63 or more)
};

// A condition of a request: column Column's whole text is one of Values.
struct ColumnSet {
    int Column = 0;
    std::shared_ptr<const ValueSet> Values;
};

}  // namespace tallyrook
