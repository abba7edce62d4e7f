#include "engine/SortIndex.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#include "base/Ascii.h"
#include "base/Threads.h"
#include "engine/NumericKey.h"

namespace tallyrook {

int CompareSortKeys(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(AsciiUpper(a[i]));
        const unsigned char y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

namespace {

using Entry = SortKeys::Entry;
constexpr uint32_t kNoBytes = SortKeys::kNoBytes;

// Ranges this small are finished by insertion.
constexpr size_t kSmallRange = 24;

// What decides between keys of equal prefix before their line numbers do.
enum class Ties {
    None,    // equal prefixes are equal keys
    Bytes,   // the key bytes after the prefix
    Number,  // the numbers' exact values (their prefixes are order bits)
};

struct Order {
    bool Descending;
    Ties Tie;
    const uint32_t* Bytes;  // the kept keys
    size_t Skip;            // leading bytes every key shares; the prefixes start after them
};

// Keys hold no zero byte (a line's text ends at its first one), so a key
// reads as if followed by zero bytes for ever: the padding orders a key
// before every longer key that begins with it.
uint64_t PrefixOf(std::string_view key) {
    unsigned char first[8] = {};
    if (!key.empty()) std::memcpy(first, key.data(), std::min<size_t>(key.size(), 8));
    uint64_t v;
    std::memcpy(&v, first, 8);
    return __builtin_bswap64(v);
}

// A kept key: its length, then its bytes.
std::string_view KeptKey(const uint32_t* bytes, uint32_t at) {
    return {reinterpret_cast<const char*>(bytes + at + 1), bytes[at]};
}

std::string_view KeyText(const Order& o, const Entry& e) {
    return e.Bytes == kNoBytes ? std::string_view() : KeptKey(o.Bytes, e.Bytes);
}

// The key bytes after the skipped ones and the prefix.
std::string_view Rest(const Order& o, const Entry& e) {
    const std::string_view key = KeyText(o, e);
    const size_t from = o.Skip + 8;
    return from < key.size() ? key.substr(from) : std::string_view();
}

// <0, 0, >0 by key alone, in the asked direction. Entries of one kept key
// are lines of the same key.
int CompareKeys(const Order& o, const Entry& a, const Entry& b) {
    int c = a.Prefix == b.Prefix ? 0 : (a.Prefix < b.Prefix ? -1 : 1);
    if (c == 0 && a.Bytes != b.Bytes) {
        if (o.Tie == Ties::Bytes)
            c = Rest(o, a).compare(Rest(o, b));
        else if (o.Tie == Ties::Number)
            c = CompareNumbers(ParseNumericKey(KeyText(o, a)), ParseNumericKey(KeyText(o, b)));
    }
    return o.Descending ? -c : c;
}

// Equal keys keep their scan order in either direction.
bool Less(const Order& o, const Entry& a, const Entry& b) {
    const int c = CompareKeys(o, a, b);
    return c != 0 ? c < 0 : a.Line < b.Line;
}

// Levels 0..7 are the prefix bytes, most significant first; 8..11 the bytes
// of the line number, which orders what the keys cannot.
unsigned Digit(const Order& o, const Entry& e, int level) {
    if (level < 8) {
        const unsigned d = static_cast<unsigned>(e.Prefix >> (56 - 8 * level)) & 0xFF;
        return o.Descending ? 255 - d : d;
    }
    return (e.Line >> (24 - 8 * (level - 8))) & 0xFF;
}

// Entries of one prefix: do their keys still differ?
bool KeysMayDiffer(const Order& o, const Entry* e, size_t n) {
    if (o.Tie == Ties::None) return false;
    // Most often one key's lines: they share its kept bytes.
    size_t other = 1;
    while (other < n && e[other].Bytes == e[0].Bytes)
        ++other;
    if (other == n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (o.Tie == Ties::Bytes && !Rest(o, e[i]).empty()) return true;
        // Numbers of many digits may share their bits with other values.
        if (o.Tie == Ties::Number && !NumberOrderBitsExact(ParseNumericKey(KeyText(o, e[i]))))
            return true;
    }
    return false;
}

void InsertionSort(Entry* e, size_t n, const Order& o) {
    for (size_t i = 1; i < n; ++i) {
        const Entry v = e[i];
        size_t j = i;
        for (; j > 0 && Less(o, v, e[j - 1]); --j)
            e[j] = e[j - 1];
        e[j] = v;
    }
}

// A run of lines in line order, of one prefix and of a few kept keys (a
// name and the longer names that begin like it): the keys are put in order
// once, then each line goes to its key's place in a stable counting pass
// through `buffer`. False when the run has more keys than this looks at.
bool OrderFewKeys(Entry* e, size_t n, const Order& o, Entry* buffer) {
    constexpr size_t kMost = 16;
    uint32_t ids[kMost];  // each key's entry in the run
    size_t keys = 0;
    uint8_t rankOf[kMost];
    for (size_t i = 0; i < n; ++i) {
        size_t k = 0;
        while (k < keys && e[ids[k]].Bytes != e[i].Bytes)
            ++k;
        if (k == keys) {
            if (keys == kMost) return false;
            ids[keys++] = static_cast<uint32_t>(i);
        }
    }
    uint8_t byKey[kMost];
    for (size_t k = 0; k < keys; ++k)
        byKey[k] = static_cast<uint8_t>(k);
    std::sort(byKey, byKey + keys,
              [&](uint8_t a, uint8_t b) { return CompareKeys(o, e[ids[a]], e[ids[b]]) < 0; });
    // Equal keys kept apart share a place.
    size_t count[kMost] = {};
    uint8_t rank = 0;
    for (size_t k = 0; k < keys; ++k) {
        if (k > 0 && CompareKeys(o, e[ids[byKey[k - 1]]], e[ids[byKey[k]]]) != 0) ++rank;
        rankOf[byKey[k]] = rank;
    }
    for (size_t i = 0; i < n; ++i) {
        size_t k = 0;
        while (e[ids[k]].Bytes != e[i].Bytes)
            ++k;
        ++count[rankOf[k]];
    }
    size_t start[kMost];
    size_t at = 0;
    for (size_t r = 0; r < kMost; ++r) {
        start[r] = at;
        at += count[r];
    }
    for (size_t i = 0; i < n; ++i) {
        size_t k = 0;
        while (e[ids[k]].Bytes != e[i].Bytes)
            ++k;
        buffer[start[rankOf[k]]++] = e[i];
    }
    std::memcpy(e, buffer, n * sizeof(Entry));
    return true;
}

bool OrderByKeyRanks(Entry* e, size_t n, const Order& o, Entry* buffer, unsigned threads);

// Equal prefixes whose keys still differ: those runs are ordered by the
// whole keys (the runs hold their lines in order already).
void OrderTies(Entry* e, size_t n, const Order& o, Entry* buffer) {
    if (o.Tie == Ties::None) return;
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && e[j].Prefix == e[i].Prefix)
            ++j;
        if (j - i > 1 && KeysMayDiffer(o, e + i, j - i) && !OrderFewKeys(e + i, j - i, o, buffer) &&
            !OrderByKeyRanks(e + i, j - i, o, buffer, 1))
            std::sort(e + i, e + j, [&o](const Entry& a, const Entry& b) { return Less(o, a, b); });
        i = j;
    }
}

// Stable least-significant-digit radix sort of a range whose prefixes agree
// above `level`, by (prefix, line): one counting pass for every digit, then
// one scatter pass per digit that is not the same in every entry, between
// the range and `buffer`.
void LsdSort(Entry* e, size_t n, int level, const Order& o, Entry* buffer) {
    // Digits least significant first: the four line bytes, then the prefix
    // bytes from its lowest up to `level`.
    const int digits = 4 + (8 - level);
    size_t count[12][256] = {};
    const unsigned flip = o.Descending ? 0xFF : 0;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t line = e[i].Line;
        const uint64_t prefix = e[i].Prefix;
        for (int d = 0; d < 4; ++d)
            ++count[d][(line >> (8 * d)) & 0xFF];
        for (int d = 4; d < digits; ++d)
            ++count[d][((prefix >> (8 * (d - 4))) & 0xFF) ^ flip];
    }
    Entry* from = e;
    Entry* to = buffer;
    for (int d = 0; d < digits; ++d) {
        if (std::find(std::begin(count[d]), std::end(count[d]), n) != std::end(count[d])) continue;
        size_t start[256];
        size_t at = 0;
        for (unsigned v = 0; v < 256; ++v) {
            start[v] = at;
            at += count[d][v];
        }
        if (d < 4) {
            const int shift = 8 * d;
            for (size_t i = 0; i < n; ++i)
                to[start[(from[i].Line >> shift) & 0xFF]++] = from[i];
        } else {
            const int shift = 8 * (d - 4);
            for (size_t i = 0; i < n; ++i)
                to[start[((from[i].Prefix >> shift) & 0xFF) ^ flip]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != e) std::memcpy(e, from, n * sizeof(Entry));
}

// Ranges up to this many entries are finished by LsdSort in a buffer this
// big (16 MiB); bigger ones are split in place first.
constexpr size_t kBufferEntries = size_t{1} << 20;

// Most-significant-digit radix sort in place, one byte a level, until the
// ranges fit the buffer: no second array as big as the entries. Levels 0..7
// are the prefix bytes, most significant first; 8..11 the bytes of the line
// number, for ranges of one prefix too big for the buffer.
struct Range {
    size_t Begin, End;
    int Level;
};

// Finishes ranges that fit the buffer, on `threads` threads each with a
// buffer of its own.
void SortBufferedRanges(Entry* entries, const std::vector<Range>& ranges, const Order& o,
                        unsigned threads) {
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        try {
            HugeArray<Entry> buffer;
            for (size_t i = next++; i < ranges.size(); i = next++) {
                const Range& r = ranges[i];
                const size_t len = r.End - r.Begin;
                if (buffer.size() < len) buffer.resize(kBufferEntries);
                LsdSort(entries + r.Begin, len, r.Level, o, buffer.data());
                OrderTies(entries + r.Begin, len, o, buffer.data());
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock);
            failure = std::current_exception();
            next = ranges.size();
        }
    };
    RunOnThreads(std::min<size_t>(threads, ranges.size()), work);
    if (failure) std::rethrow_exception(failure);
}

void RadixSort(Entry* entries, size_t n, const Order& o, unsigned threads) {
    // Ranges split apart in place that fit the buffer, finished at the end.
    std::vector<Range> buffered;
    std::vector<Range> todo{{0, n, 0}};
    while (!todo.empty()) {
        const Range r = todo.back();
        todo.pop_back();
        Entry* e = entries + r.Begin;
        const size_t len = r.End - r.Begin;
        if (len <= kSmallRange) {
            InsertionSort(e, len, o);
            continue;
        }
        if (r.Level < 8 && len <= kBufferEntries) {
            buffered.push_back(r);
            continue;
        }
        if (r.Level == 8 && KeysMayDiffer(o, e, len)) {
            if (!OrderByKeyRanks(e, len, o, nullptr, threads))
                std::sort(e, e + len,
                          [&o](const Entry& a, const Entry& b) { return Less(o, a, b); });
            continue;
        }
        if (r.Level == 12) continue;  // line numbers differ: not reached
        size_t count[256] = {};
        for (size_t i = 0; i < len; ++i)
            ++count[Digit(o, e[i], r.Level)];
        if (count[Digit(o, e[0], r.Level)] == len) {
            todo.push_back({r.Begin, r.End, r.Level + 1});
            continue;
        }
        size_t next[256], end[256];
        size_t at = 0;
        for (unsigned d = 0; d < 256; ++d) {
            next[d] = at;
            at += count[d];
            end[d] = at;
        }
        // Each entry is swapped straight into its bucket.
        for (unsigned d = 0; d < 256; ++d) {
            while (next[d] < end[d]) {
                Entry v = e[next[d]];
                unsigned x = Digit(o, v, r.Level);
                while (x != d) {
                    std::swap(v, e[next[x]++]);
                    x = Digit(o, v, r.Level);
                }
                e[next[d]++] = v;
            }
        }
        for (unsigned d = 0; d < 256; ++d)
            if (count[d] > 1)
                todo.push_back({r.Begin + end[d] - count[d], r.Begin + end[d], r.Level + 1});
    }
    SortBufferedRanges(entries, buffered, o, threads);
}

// A kept key's bytes after the shared prefix, and its number.
struct RestKey {
    const char* Text;
    uint32_t Size;
    uint32_t Index;
};

std::string_view TextOf(const RestKey& k, size_t from) {
    return from < k.Size ? std::string_view(k.Text + from, k.Size - from) : std::string_view();
}

// Sorts keys whose first `depth` bytes agree by the bytes after them, in
// ascending byte order: a three-way radix quicksort on eight bytes at a time,
// so bytes many keys share (paths, names of one kind) are read once per
// level instead of once per comparison. Past `budget` levels of partitions
// (pivots that split badly) the rest is left to a comparison sort.
void SortRests(RestKey* a, size_t n, size_t depth, size_t budget) {
    while (n > 1) {
        if (n <= kSmallRange || budget == 0) {
            std::sort(a, a + n, [depth](const RestKey& x, const RestKey& y) {
                return TextOf(x, depth) < TextOf(y, depth);
            });
            return;
        }
        const auto chunk = [depth](const RestKey& k) { return PrefixOf(TextOf(k, depth)); };
        // The median of three as the pivot.
        uint64_t p0 = chunk(a[0]), p1 = chunk(a[n / 2]), p2 = chunk(a[n - 1]);
        if (p0 > p1) std::swap(p0, p1);
        if (p1 > p2) std::swap(p1, p2);
        if (p0 > p1) std::swap(p0, p1);
        const uint64_t pivot = p1;
        size_t lt = 0, i = 0, gt = n;
        while (i < gt) {
            const uint64_t c = chunk(a[i]);
            if (c < pivot)
                std::swap(a[lt++], a[i++]);
            else if (c > pivot)
                std::swap(a[i], a[--gt]);
            else
                ++i;
        }
        SortRests(a, lt, depth, budget - 1);
        SortRests(a + gt, n - gt, depth, budget - 1);
        // Keys hold no zero byte: a zero in the eight bytes is past the end
        // of every key equal to the pivot there, so those keys are equal.
        if ((pivot & 0xFF) == 0) return;
        a += lt;
        n = gt - lt;
        depth += 8;
    }
}

// Ranges of one prefix shorter than this are ordered by comparing their keys.
constexpr size_t kRankRange = 256;
// At most so many kept keys are ranked in one range (a table of a few MiB).
constexpr size_t kMostRanked = size_t{1} << 20;

// A range of one prefix whose lines hold several kept keys (names that
// share their first bytes, each on many lines): each kept key is ranked once
// by a sort of the keys alone, then the lines are put in order by (rank,
// line) with the radix sort, in `buffer` (kBufferEntries entries) when they
// fit it. False, with the range as it was, when the range is short or more
// than half of its lines hold keys of their own: comparing lines costs no
// more then.
bool OrderByKeyRanks(Entry* e, size_t n, const Order& o, Entry* buffer, unsigned threads) {
    if (o.Tie != Ties::Bytes || n < kRankRange) return false;
    const uint64_t prefix = e[0].Prefix;
    const size_t most = std::min(n / 2, kMostRanked);
    // Each line's key is numbered by where it was first met; the number
    // stands in the prefix (the same in every line) until the end.
    std::vector<uint32_t> keys;         // the kept keys' places, by number
    std::vector<uint32_t> table(1024);  // key numbers + 1 by hash, 0 for none
    const auto slot = [&](uint32_t bytes) {
        const size_t mask = table.size() - 1;
        size_t i = static_cast<size_t>((bytes * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (table[i] != 0 && keys[table[i] - 1] != bytes)
            i = (i + 1) & mask;
        return i;
    };
    for (size_t i = 0; i < n; ++i) {
        const size_t at = slot(e[i].Bytes);
        if (table[at] == 0) {
            if (keys.size() == most) {
                for (size_t j = 0; j < i; ++j)
                    e[j].Prefix = prefix;
                return false;
            }
            keys.push_back(e[i].Bytes);
            table[at] = static_cast<uint32_t>(keys.size());
            if (keys.size() * 2 > table.size()) {
                table.assign(table.size() * 2, 0);
                for (size_t k = 0; k < keys.size(); ++k)
                    table[slot(keys[k])] = static_cast<uint32_t>(k + 1);
            }
            e[i].Prefix = keys.size() - 1;
        } else {
            e[i].Prefix = table[at] - 1;
        }
    }
    // The keys are ranked by their bytes after the shared prefix, ascending;
    // equal keys kept apart share a rank.
    std::vector<RestKey> byKey(keys.size());
    for (size_t k = 0; k < byKey.size(); ++k) {
        const std::string_view rest = Rest(o, Entry{prefix, 0, keys[k]});
        byKey[k] = {rest.data(), static_cast<uint32_t>(rest.size()), static_cast<uint32_t>(k)};
    }
    SortRests(byKey.data(), byKey.size(), 0, 2 * std::bit_width(byKey.size()) + 8);
    std::vector<uint32_t> rank(keys.size());
    uint32_t r = 0;
    for (size_t k = 0; k < byKey.size(); ++k) {
        if (k > 0 && TextOf(byKey[k - 1], 0) != TextOf(byKey[k], 0)) ++r;
        rank[byKey[k].Index] = r;
    }
    if (o.Descending)
        for (uint32_t& v : rank)
            v = r - v;
    for (size_t i = 0; i < n; ++i)
        e[i].Prefix = rank[e[i].Prefix];
    const Order byRank{false, Ties::None, nullptr, 0};
    if (buffer && n <= kBufferEntries)
        LsdSort(e, n, 0, byRank, buffer);
    else
        RadixSort(e, n, byRank, threads);
    for (size_t i = 0; i < n; ++i)
        e[i].Prefix = prefix;
    return true;
}

// How many leading bytes two keys share, as far as the shorter one's padding
// (at least 8 when their prefixes agree).
size_t CommonLength(const Order& o, const Entry& a, const Entry& b) {
    const uint64_t differ = a.Prefix ^ b.Prefix;
    if (differ) return static_cast<size_t>(std::countl_zero(differ)) / 8;
    const std::string_view x = KeyText(o, a);
    const std::string_view y = KeyText(o, b);
    const size_t n = std::min(x.size(), y.size());
    size_t i = 8;
    if (a.Bytes == b.Bytes) return std::max(i, n);
    while (i < n && x[i] == y[i])
        ++i;
    return i;
}

// The prefix of a key from byte `from` on (zero past the key's end).
uint64_t PrefixFrom(const Order& o, const Entry& e, size_t from) {
    if (e.Bytes == kNoBytes) return from >= 8 ? 0 : e.Prefix << (8 * from);
    const std::string_view key = KeyText(o, e);
    return from < key.size() ? PrefixOf(key.substr(from)) : 0;
}

void SortByteKeys(Entry* e, size_t n, const uint32_t* bytes, bool descending, unsigned threads) {
    if (n < 2) return;
    Order o{descending, Ties::Bytes, bytes, 0};
    // Bytes every key shares decide nothing (timestamps share their date,
    // say): the prefixes move past them.
    size_t skip = SIZE_MAX;
    for (size_t i = 0; i < n && skip > 0; ++i)
        skip = std::min(skip, CommonLength(o, e[0], e[i]));
    if (skip > 0) {
        for (size_t i = 0; i < n; ++i)
            e[i].Prefix = PrefixFrom(o, e[i], skip);
        o.Skip = skip;
    }
    RadixSort(e, n, o, threads);
}

}  // namespace

namespace {

uint64_t HashKey(std::string_view key) {
    uint64_t h = key.size() * 0x9E3779B97F4A7C15ull;
    size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, key.data() + i, 8);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    if (i < key.size()) {
        uint64_t w = 0;
        std::memcpy(&w, key.data() + i, key.size() - i);
        h = (h ^ w) * 0x94D049BB133111EBull;
    }
    return h ^ (h >> 29);
}

// The table of kept keys starts this big and stops growing at the most (16
// MiB), half full at the most. From kJudgeSlots on, a table that is to grow
// while more than half of the keys were new is given up.
constexpr size_t kFirstSlots = size_t{1} << 12;
constexpr size_t kJudgeSlots = size_t{1} << 17;
constexpr size_t kMostSlots = size_t{1} << 22;

void Insert(HugeArray<uint32_t>& table, const uint32_t* bytes, uint32_t at) {
    const size_t mask = table.size() - 1;
    size_t i = HashKey(KeptKey(bytes, at)) & mask;
    while (table[i] != 0)
        i = (i + 1) & mask;
    table[i] = at + 1;
}

}  // namespace

uint32_t SortKeys::Store(std::string_view key) {
    const size_t at = bytes_.size();
    const size_t units = 1 + (key.size() + 3) / 4;
    if (at + units >= kNoBytes || key.size() > UINT32_MAX) throw std::bad_alloc();
    bytes_.resize(at + units);
    bytes_[at] = static_cast<uint32_t>(key.size());
    bytes_[at + units - 1] = 0;  // the padding
    if (!key.empty()) std::memcpy(bytes_.data() + at + 1, key.data(), key.size());
    return static_cast<uint32_t>(at);
}

uint32_t SortKeys::Keep(std::string_view key, uint64_t hash) {
    ++kept_;
    if (!dedupe_) return Store(key);
    if (seen_.empty()) {
        seen_.resize(kFirstSlots);
        std::fill(seen_.begin(), seen_.end(), 0u);
    }
    const size_t mask = seen_.size() - 1;
    size_t i = hash & mask;
    for (; seen_[i] != 0; i = (i + 1) & mask)
        if (KeptKey(bytes_.data(), seen_[i] - 1) == key) return seen_[i] - 1;
    const uint32_t at = Store(key);
    if ((seenCount_ + 1) * 2 <= seen_.size()) {
        seen_[i] = at + 1;
        ++seenCount_;
    } else if (seen_.size() >= kJudgeSlots && seenCount_ * 2 > kept_) {
        // Most keys were new (amounts, times): looking them up costs more
        // than it saves.
        seen_ = {};
        dedupe_ = false;
    } else if (seen_.size() < kMostSlots) {
        HugeArray<uint32_t> bigger(seen_.size() * 2);
        std::fill(bigger.begin(), bigger.end(), 0u);
        for (const uint32_t slot : seen_)
            if (slot != 0) Insert(bigger, bytes_.data(), slot - 1);
        Insert(bigger, bytes_.data(), at);
        seen_ = std::move(bigger);
        ++seenCount_;
    }
    return at;
}

void SortKeys::Add(std::string_view key) {
    const uint32_t line = next_++;
    if (!numeric_) {
        keys_.push_back({PrefixOf(key), line, key.size() > 8 ? Keep(key, HashKey(key)) : kNoBytes});
        return;
    }
    const NumericKey number = ParseNumericKey(key);
    if (!number.IsNumber) {
        others_.push_back({PrefixOf(key), line, Keep(key, HashKey(key))});
        return;
    }
    // A number's bytes are read only when its order bits are not exact:
    // looking for them among the kept keys would cost more than it saves.
    allExact_ = allExact_ && NumberOrderBitsExact(number);
    keys_.push_back({NumberOrderBits(number), line, Store(key)});
}

void SortKeys::AddAll(const char* text, size_t size, const uint32_t* starts, size_t count) {
    const auto keyAt = [&](size_t i) {
        const size_t end = i + 1 < count ? starts[i + 1] : size;
        return std::string_view(text + starts[i], end - starts[i]);
    };
    if (numeric_ || !dedupe_) {
        for (size_t i = 0; i < count; ++i)
            Add(keyAt(i));
        return;
    }
    // A kept key is looked for in a table and among the kept bytes, each of
    // them too big for the nearest caches: the table's slot of a key is
    // asked for two steps before the key is added, the bytes that slot
    // names one step before. Only hints: the table may change in between.
    constexpr size_t kStep = 16;
    uint64_t hashes[3 * kStep];
    const auto hashOf = [&](size_t i) -> uint64_t& { return hashes[i % (3 * kStep)]; };
    for (size_t g = 0; g * kStep < count + 2 * kStep; ++g) {
        const size_t mask = seen_.empty() ? 0 : seen_.size() - 1;
        for (size_t i = g * kStep; i < std::min(count, (g + 1) * kStep); ++i) {
            const std::string_view key = keyAt(i);
            if (key.size() <= 8) continue;
            hashOf(i) = HashKey(key);
            if (mask) __builtin_prefetch(seen_.data() + (hashOf(i) & mask));
        }
        if (g >= 1 && mask) {
            for (size_t i = (g - 1) * kStep; i < std::min(count, g * kStep); ++i) {
                if (keyAt(i).size() <= 8) continue;
                const uint32_t slot = seen_[hashOf(i) & mask];
                if (slot != 0) __builtin_prefetch(bytes_.data() + slot - 1);
            }
        }
        if (g >= 2) {
            for (size_t i = (g - 2) * kStep; i < std::min(count, (g - 1) * kStep); ++i) {
                const std::string_view key = keyAt(i);
                const uint32_t line = next_++;
                keys_.push_back(
                    {PrefixOf(key), line, key.size() > 8 ? Keep(key, hashOf(i)) : kNoBytes});
            }
        }
    }
}

HugeArray<uint32_t> SortKeys::TakeOrder(bool descending, unsigned threads) {
    threads = std::max(1u, threads);
    const size_t n = Count();
    if (numeric_) {
        const Order o{descending, allExact_ ? Ties::None : Ties::Number, bytes_.data(), 0};
        // Exact numbers of equal bits are equal values: only lines decide.
        RadixSort(keys_.data(), keys_.size(), o, threads);
        SortByteKeys(others_.data(), others_.size(), bytes_.data(), descending, threads);
    } else {
        SortByteKeys(keys_.data(), keys_.size(), bytes_.data(), descending, threads);
    }
    // The order is written over the sorted entries, from the front: entry i
    // is read before anything is written where it lies.
    const size_t sorted = keys_.size();
    if (sorted * sizeof(Entry) < n * sizeof(uint32_t)) keys_.resize((n + 3) / 4);
    char* out = reinterpret_cast<char*>(keys_.data());
    for (size_t i = 0; i < sorted; ++i)
        std::memcpy(out + i * sizeof(uint32_t), out + i * sizeof(Entry) + offsetof(Entry, Line),
                    sizeof(uint32_t));
    for (size_t i = 0; i < others_.size(); ++i)
        std::memcpy(out + (sorted + i) * sizeof(uint32_t), &others_[i].Line, sizeof(uint32_t));
    HugeArray<uint32_t> order = std::move(keys_).template Recast<uint32_t>(n);
    others_ = {};
    bytes_ = {};
    seen_ = {};
    seenCount_ = kept_ = 0;
    dedupe_ = true;
    next_ = 0;
    allExact_ = true;
    return order;
}

}  // namespace tallyrook
