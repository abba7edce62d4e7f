#pragma once
// Orders result lines by their sort keys. Keys compare byte by byte as
// unsigned values with a..z taken as A..Z; a key that is a beginning of
// another is the smaller. Lines of equal key keep their scan order.

#include <cstdint>
#include <string_view>

#include "base/HugeArray.h"

namespace tallyrook {

// Compares two keys as stored by the run (letters already in capitals) or as
// read from a line (folded here): <0, 0, >0. The sort itself compares keys in
// bulk; this is the order it must give, which its tests check against.
int CompareSortKeys(std::string_view a, std::string_view b);

// The sort keys of a run's lines, collected in scan order, then put in order.
// A key costs 16 bytes plus, when it is longer than 8 bytes (text) or read as
// a number, its length and bytes, kept once for all lines of the same key
// (logs repeat their values: a name, an amount); the order is made in the
// keys' own memory.
//
// Text keys come with their letters already in capitals. Numeric keys come
// as the line holds them (NumericKey.h): numbers first, by value, then the
// other keys by bytes; descending reverses the order within each of the two
// groups, so that keys that are not numbers stay at the end.
class SortKeys {
  public:
    explicit SortKeys(bool numeric = false) : numeric_(numeric) {}

    // The key of the next line (line numbers count from 0 in calls).
    void Add(std::string_view key);
    // The keys of the next `count` lines, given as one text of `size` bytes
    // with each key's start: the same as Add for each in turn.
    void AddAll(const char* text, size_t size, const uint32_t* starts, size_t count);
    size_t Count() const { return keys_.size() + others_.size(); }

    // The line numbers in sorted order, worked out on up to `threads`
    // threads. The keys are gone afterwards.
    HugeArray<uint32_t> TakeOrder(bool descending, unsigned threads = 1);

    struct Entry {
        uint64_t Prefix;  // first 8 key bytes big-endian, or a number's order bits
        uint32_t Line;
        // Where the key is kept (its length, then its bytes), in 4-byte
        // units; lines of the same key share it. kNoBytes: the prefix is all.
        uint32_t Bytes;
    };
    static constexpr uint32_t kNoBytes = UINT32_MAX;

  private:
    uint32_t Keep(std::string_view key, uint64_t hash);
    uint32_t Store(std::string_view key);

    bool numeric_;
    bool allExact_ = true;       // every number tells apart from others by its bits
    HugeArray<Entry> keys_;      // numbers when numeric
    HugeArray<Entry> others_;    // numeric: keys that are no numbers
    HugeArray<uint32_t> bytes_;  // kept keys: a length, then the bytes, padded to 4
    // Kept keys by hash (their place + 1, 0 for none), so that a key seen
    // before is not kept again; gone when the keys turn out to be mostly new.
    HugeArray<uint32_t> seen_;
    size_t seenCount_ = 0;  // keys in seen_
    size_t kept_ = 0;       // calls of Keep
    bool dedupe_ = true;
    uint32_t next_ = 0;  // the next line's number
};

}  // namespace tallyrook
