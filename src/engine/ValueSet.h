#pragma once
// A set of column values, such as `--in COL=@FILE` reads: a line passes when
// its column's whole text is one of them, byte for byte. Built once, then
// only looked up, from many threads at once; a lookup allocates nothing.
// The values' bytes live in one buffer, found again through an open
// addressing table of their hashes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tallyrook {

class ValueSet {
  public:
    // Adds a value; one already there is not added again.
    void Add(std::string_view value);
    bool Contains(std::string_view value) const;
    size_t Size() const { return entries_.size(); }
    // The values in the order they were first added.
    std::string_view Value(size_t i) const {
        return std::string_view(bytes_.data() + entries_[i].Offset, entries_[i].Length);
    }

  private:
    struct Entry {
        uint64_t Hash;
        uint32_t Length;
        size_t Offset;
    };
    // The slot holding the value, or the free slot where it would go.
    size_t Find(std::string_view value, uint64_t hash) const;
    void Rehash(size_t slots);

    std::string bytes_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> slots_;  // entry number + 1; 0: free. A power of two long
};

// A condition of a request: column Column's whole text is one of Values.
struct ColumnSet {
    int Column = 0;
    std::shared_ptr<const ValueSet> Values;
};

}  // namespace tallyrook
