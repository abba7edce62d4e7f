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
                                         std::vector<std::string>& folded, unsigned threads = 1) {
    folded.clear();
    for (const auto& k : keys)
        folded.push_back(Upper(k));
    SortKeys sort;
    for (const std::string& k : folded)
        sort.Add(k);
    const HugeArray<uint32_t> order = sort.TakeOrder(descending, threads);
    return std::vector<uint32_t>(order.begin(), order.end());
}

}  // namespace tallyrook::test
