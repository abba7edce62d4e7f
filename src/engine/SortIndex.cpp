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

namespace {

// Stable least-significant-digit radix sort on the 8-byte prefixes: one
// counting pass per prefix byte that is not the same in every entry.
void RadixSortPrefixes(std::vector<SortEntry>& entries, bool descending) {
    std::vector<SortEntry> buffer(entries.size());
    std::vector<SortEntry>* from = &entries;
    std::vector<SortEntry>* to = &buffer;
    for (int byte = 0; byte < 8; ++byte) {
        const int shift = byte * 8;
        size_t count[256] = {};
        for (const SortEntry& e : *from)
            ++count[(e.Prefix >> shift) & 0xFF];
        if (std::find(std::begin(count), std::end(count), from->size()) != std::end(count))
            continue;
        size_t start[256];
        size_t at = 0;
        for (int d = 0; d < 256; ++d) {
            const int digit = descending ? 255 - d : d;
            start[digit] = at;
            at += count[digit];
        }
        for (const SortEntry& e : *from)
            (*to)[start[(e.Prefix >> shift) & 0xFF]++] = e;
        std::swap(from, to);
    }
    if (from != &entries) entries.swap(*from);
}

}  // namespace

void SortEntries(std::vector<SortEntry>& entries, bool descending) {
    // Keys hold no zero byte (a line's text ends at its first one), so the
    // zero padding of a short prefix orders it before any longer key.
    auto less = [descending](const SortEntry& a, const SortEntry& b) {
        return descending ? EntryLess(b, a) : EntryLess(a, b);
    };
    if (entries.size() < 64) {
        std::stable_sort(entries.begin(), entries.end(), less);
        return;
    }
    RadixSortPrefixes(entries, descending);
    // Entries of equal prefix whose keys run on past it still need ordering.
    for (size_t i = 0; i < entries.size();) {
        size_t j = i + 1;
        bool longer = entries[i].Length > 8;
        while (j < entries.size() && entries[j].Prefix == entries[i].Prefix) {
            longer = longer || entries[j].Length > 8;
            ++j;
        }
        if (longer && j - i > 1) std::stable_sort(entries.begin() + i, entries.begin() + j, less);
        i = j;
    }
}

}  // namespace tallyrook
