#pragma once
// The sort of result lines as the tests drive it: keys folded as the scanner
// stores them, then sorted.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/SortIndex.h"

namespace tallyrook::test {

// a..z as capitals, as the scanner stores sort keys.
inline std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// The order of the keys after the sort; `folded` keeps the stored keys alive.
inline std::vector<uint32_t> SortedOrder(const std::vector<std::string>& keys, bool descending,
                                         std::vector<std::string>& folded) {
    folded.clear();
    for (const auto& k : keys)
        folded.push_back(Upper(k));
    std::vector<SortEntry> entries;
    for (size_t i = 0; i < folded.size(); ++i)
        entries.push_back(MakeSortEntry(folded[i], static_cast<uint32_t>(i)));
    SortEntries(entries, descending);
    std::vector<uint32_t> order;
    for (const SortEntry& e : entries)
        order.push_back(e.Index);
    return order;
}

}  // namespace tallyrook::test
