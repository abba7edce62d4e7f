#include "engine/SortIndex.h"

#include <algorithm>
#include <cstring>

namespace tallyrook {
namespace {

unsigned char Upper(unsigned char c) {
    return static_cast<unsigned char>(c - (static_cast<unsigned char>(c - 'a') < 26 ? 32 : 0));
}

bool EntryLess(const SortEntry& a, const SortEntry& b) {
    if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
    const uint32_t common = std::min(a.Length, b.Length);
    if (common > 8) {
        const int c = std::memcmp(a.Key + 8, b.Key + 8, common - 8);
        if (c != 0) return c < 0;
    }
    return a.Length < b.Length;
}

}  // namespace

int CompareSortKeys(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = Upper(static_cast<unsigned char>(a[i]));
        const unsigned char y = Upper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

SortEntry MakeSortEntry(std::string_view foldedKey, uint32_t index) {
    uint64_t prefix = 0;
    const size_t n = std::min<size_t>(foldedKey.size(), 8);
    for (size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < n ? static_cast<unsigned char>(foldedKey[i]) : 0);
    return SortEntry{prefix, foldedKey.data(), static_cast<uint32_t>(foldedKey.size()), index};
}

void SortEntries(std::vector<SortEntry>& entries, bool descending) {
    // Keys hold no zero byte (a line's text ends at its first one), so the
    // zero padding of a short prefix orders it before any longer key.
    if (descending) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const SortEntry& a, const SortEntry& b) { return EntryLess(b, a); });
    } else {
        std::stable_sort(entries.begin(), entries.end(), EntryLess);
    }
}

}  // namespace tallyrook
