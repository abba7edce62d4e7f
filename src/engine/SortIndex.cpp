#include "engine/SortIndex.h"

#include <algorithm>
#include <cstring>

#include "base/Ascii.h"
#include "engine/NumericKey.h"

namespace tallyrook {
namespace {

// Orders two entries whose keys agree on their first `skip` bytes and whose
// prefixes hold the 8 bytes after those.
bool EntryLess(const SortEntry& a, const SortEntry& b, size_t skip) {
    if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
    const size_t common = std::min(a.Length, b.Length);
    if (common > skip + 8) {
        const int c = std::memcmp(a.Key + skip + 8, b.Key + skip + 8, common - skip - 8);
        if (c != 0) return c < 0;
    }
    return a.Length < b.Length;
}

uint64_t PrefixAt(const char* key, size_t length, size_t from) {
    uint64_t prefix = 0;
    for (size_t i = from; i < from + 8; ++i)
        prefix = (prefix << 8) | (i < length ? static_cast<unsigned char>(key[i]) : 0);
    return prefix;
}

// How many leading bytes every key shares (timestamps share their date, say).
size_t CommonPrefix(const std::vector<SortEntry>& entries) {
    if (entries.empty()) return 0;
    const SortEntry& first = entries.front();
    size_t common = first.Length;
    for (const SortEntry& e : entries) {
        size_t i = 0;
        const size_t n = std::min<size_t>(common, e.Length);
        while (i < n && e.Key[i] == first.Key[i])
            ++i;
        common = i;
        if (common == 0) break;
    }
    return common;
}

}  // namespace

int CompareSortKeys(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(AsciiUpper(a[i]));
        const unsigned char y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

SortEntry MakeSortEntry(std::string_view foldedKey, uint32_t index) {
    return SortEntry{PrefixAt(foldedKey.data(), foldedKey.size(), 0), foldedKey.data(),
                     static_cast<uint32_t>(foldedKey.size()), index};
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
    // Bytes every key shares decide nothing: the prefixes start after them.
    const size_t skip = CommonPrefix(entries);
    if (skip > 0)
        for (SortEntry& e : entries)
            e.Prefix = PrefixAt(e.Key, e.Length, skip);
    auto less = [descending, skip](const SortEntry& a, const SortEntry& b) {
        return descending ? EntryLess(b, a, skip) : EntryLess(a, b, skip);
    };
    if (entries.size() < 64) {
        std::stable_sort(entries.begin(), entries.end(), less);
        return;
    }
    RadixSortPrefixes(entries, descending);
    // Entries of equal prefix whose keys run on past it still need ordering.
    for (size_t i = 0; i < entries.size();) {
        size_t j = i + 1;
        bool longer = entries[i].Length > skip + 8;
        while (j < entries.size() && entries[j].Prefix == entries[i].Prefix) {
            longer = longer || entries[j].Length > skip + 8;
            ++j;
        }
        if (longer && j - i > 1) std::stable_sort(entries.begin() + i, entries.begin() + j, less);
        i = j;
    }
}

void SortEntriesNumeric(std::vector<SortEntry>& entries, bool descending) {
    // The numbers stay in `entries`, closed up in place; the other keys,
    // usually few, wait beside them.
    std::vector<SortEntry> others;
    bool allExact = true;
    size_t count = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        SortEntry e = entries[i];
        const NumericKey key = ParseNumericKey(std::string_view(e.Key, e.Length));
        if (!key.IsNumber) {
            others.push_back(e);
            continue;
        }
        allExact = allExact && NumberOrderBitsExact(key);
        e.Prefix = NumberOrderBits(key);
        entries[count++] = e;
    }
    entries.resize(count);
    std::vector<SortEntry>& numbers = entries;
    RadixSortPrefixes(numbers, descending);
    // Numbers of many digits may share their bits with other values: those
    // runs are ordered by the digits themselves.
    if (!allExact) {
        auto less = [descending](const SortEntry& a, const SortEntry& b) {
            const int c = CompareNumbers(ParseNumericKey(std::string_view(a.Key, a.Length)),
                                         ParseNumericKey(std::string_view(b.Key, b.Length)));
            return descending ? c > 0 : c < 0;
        };
        for (size_t i = 0; i < numbers.size();) {
            size_t j = i + 1;
            while (j < numbers.size() && numbers[j].Prefix == numbers[i].Prefix)
                ++j;
            if (j - i > 1) std::stable_sort(numbers.begin() + i, numbers.begin() + j, less);
            i = j;
        }
    }
    SortEntries(others, descending);
    entries.insert(entries.end(), others.begin(), others.end());
}

}  // namespace tallyrook
