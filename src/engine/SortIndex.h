#pragma once
// Orders result lines by their sort keys. Keys compare byte by byte as
// unsigned values with a..z taken as A..Z; a key that is a beginning of
// another is the smaller. Lines of equal key keep their scan order.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tallyrook {

// Compares two keys as stored by the run (letters already in capitals) or as
// read from a line (folded here): <0, 0, >0.
int CompareSortKeys(std::string_view a, std::string_view b);

struct SortEntry {
    uint64_t Prefix;  // first 8 key bytes, big-endian, for a quick first comparison
    const char* Key;  // letters already in capitals
    uint32_t Length;
    uint32_t Index;  // the line's number in scan order
};

SortEntry MakeSortEntry(std::string_view foldedKey, uint32_t index);

// Stable, O(n log n) in every case, no deep recursion.
void SortEntries(SortEntry* entries, size_t n, bool descending);
inline void SortEntries(std::vector<SortEntry>& entries, bool descending) {
    SortEntries(entries.data(), entries.size(), descending);
}

// The same for keys read as numbers (NumericKey.h), made from the keys as
// the line holds them (letters not folded): numbers first, by value, then
// the other keys by bytes; descending reverses the order within each of the
// two groups, so that keys that are not numbers stay at the end. Prefix is
// set here. Stable as SortEntries.
void SortEntriesNumeric(SortEntry* entries, size_t n, bool descending);
inline void SortEntriesNumeric(std::vector<SortEntry>& entries, bool descending) {
    SortEntriesNumeric(entries.data(), entries.size(), descending);
}

}  // namespace tallyrook
