#include "engine/SortIndex.h"

#include <algorithm>
#include <cstring>

#include "base/Ascii.h"
#include "base/HugeArray.h"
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
size_t CommonPrefix(const SortEntry* entries, size_t n) {
    if (n == 0) return 0;
    const SortEntry& first = entries[0];
    size_t common = first.Length;
    for (size_t k = 0; k < n; ++k) {
        const SortEntry& e = entries[k];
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
// counting pass for all eight bytes, then one scatter pass per byte that is
// not the same in every entry, between the entries and one buffer.
void RadixSortPrefixes(SortEntry* entries, size_t n, bool descending) {
    size_t count[8][256] = {};
    for (size_t i = 0; i < n; ++i) {
        const uint64_t p = entries[i].Prefix;
        for (int byte = 0; byte < 8; ++byte)
            ++count[byte][(p >> (byte * 8)) & 0xFF];
    }
    HugeArray<SortEntry> buffer;
    SortEntry* from = entries;
    SortEntry* to = nullptr;
    for (int byte = 0; byte < 8; ++byte) {
        if (std::find(std::begin(count[byte]), std::end(count[byte]), n) != std::end(count[byte]))
            continue;
        if (!to) {
            buffer.resize(n);
            to = buffer.data();
        }
        size_t start[256];
        size_t at = 0;
        for (int d = 0; d < 256; ++d) {
            const int digit = descending ? 255 - d : d;
            start[digit] = at;
            at += count[byte][digit];
        }
        const int shift = byte * 8;
        for (size_t i = 0; i < n; ++i)
            to[start[(from[i].Prefix >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != entries) std::memcpy(entries, from, n * sizeof(SortEntry));
}

}  // namespace

void SortEntries(SortEntry* entries, size_t n, bool descending) {
    // Keys hold no zero byte (a line's text ends at its first one), so the
    // zero padding of a short prefix orders it before any longer key.
    // Bytes every key shares decide nothing: the prefixes start after them.
    const size_t skip = CommonPrefix(entries, n);
    if (skip > 0)
        for (size_t i = 0; i < n; ++i)
            entries[i].Prefix = PrefixAt(entries[i].Key, entries[i].Length, skip);
    auto less = [descending, skip](const SortEntry& a, const SortEntry& b) {
        return descending ? EntryLess(b, a, skip) : EntryLess(a, b, skip);
    };
    if (n < 64) {
        std::stable_sort(entries, entries + n, less);
        return;
    }
    RadixSortPrefixes(entries, n, descending);
    // Entries of equal prefix whose keys run on past it still need ordering.
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        bool longer = entries[i].Length > skip + 8;
        while (j < n && entries[j].Prefix == entries[i].Prefix) {
            longer = longer || entries[j].Length > skip + 8;
            ++j;
        }
        if (longer && j - i > 1) std::stable_sort(entries + i, entries + j, less);
        i = j;
    }
}

void SortEntriesNumeric(SortEntry* entries, size_t n, bool descending) {
    // The numbers are closed up in place at the front; the other keys,
    // usually few, wait beside them and go after them.
    std::vector<SortEntry> others;
    bool allExact = true;
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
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
    SortEntry* numbers = entries;
    RadixSortPrefixes(numbers, count, descending);
    // Numbers of many digits may share their bits with other values: those
    // runs are ordered by the digits themselves.
    if (!allExact) {
        auto less = [descending](const SortEntry& a, const SortEntry& b) {
            const int c = CompareNumbers(ParseNumericKey(std::string_view(a.Key, a.Length)),
                                         ParseNumericKey(std::string_view(b.Key, b.Length)));
            return descending ? c > 0 : c < 0;
        };
        for (size_t i = 0; i < count;) {
            size_t j = i + 1;
            while (j < count && numbers[j].Prefix == numbers[i].Prefix)
                ++j;
            if (j - i > 1) std::stable_sort(numbers + i, numbers + j, less);
            i = j;
        }
    }
    SortEntries(others.data(), others.size(), descending);
    if (!others.empty())
        std::memcpy(entries + count, others.data(), others.size() * sizeof(SortEntry));
}

}  // namespace tallyrook
