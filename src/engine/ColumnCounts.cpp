/*
 * Tallies distinct strings and ranks them by how often they came. A value is looked up by open
 * addressing in slots_, which holds positions in entries_ shifted by one, and its bytes are copied
 * into blocks on first sight. NewValuesSink keeps its own per-value arrays, indexed by that same
 * order of first appearance. Ranked sorts index lists and returns views into the blocks, so its
 * results last only as long as the sink.
 */
#include "engine/ColumnCounts.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <numeric>

namespace tallyrook {
namespace {

constexpr size_t kBlockSize = size_t{64} << 10;

}  // namespace

SinkAnswer ColumnCountSink::Lines(const LineBatch& batch) {
    for (size_t i = 0; i < batch.Count; ++i) {
        const std::string_view line = batch.Line(i);
        Add(line.substr(0, line.size() - 1));  // without the LF
    }
    return true;
}

void ColumnCountSink::Add(std::string_view value) {
    ++total_;
    ++Find(value).Count;
}

uint32_t ColumnCountSink::Place(std::string_view value) {
    return static_cast<uint32_t>(&Find(value) - entries_.data());
}

// The reference returned holds only until the next new value, whose push_back may move entries_.
ColumnCountSink::Entry& ColumnCountSink::Find(std::string_view value) {
    // Keeps at least half the slots free, so the probe below ends at a free slot. With 64 slots,
    // the call that finds 32 entries doubles them to 128, even if its value is already known.
    if (entries_.size() + 1 > slots_.size() / 2) Rehash(std::max<size_t>(64, slots_.size() * 2));
    const uint64_t hash = std::hash<std::string_view>{}(value);
    const size_t mask = slots_.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
        const uint32_t slot = slots_[s];
        if (slot == 0) {
            entries_.push_back({Store(value), static_cast<uint32_t>(value.size()), hash, 0});
            slots_[s] = static_cast<uint32_t>(entries_.size());
            return entries_.back();
        }
        Entry& e = entries_[slot - 1];
        if (e.Hash == hash && e.Length == value.size() &&
            (value.empty() || std::memcmp(e.Key, value.data(), value.size()) == 0))
            return e;
    }
}

const char* ColumnCountSink::Store(std::string_view value) {
    if (value.empty()) return nullptr;
    // The rest of the old block is given up: with 100 bytes left, a 300-byte value opens a
    // 65536-byte block and leaves 65236. Blocks don't move, so earlier Key pointers stay good.
    if (value.size() > left_) {
        const size_t size = std::max(kBlockSize, value.size());
        blocks_.push_back(std::make_unique<char[]>(size));
        free_ = blocks_.back().get();
        left_ = size;
    }
    char* at = free_;
    std::memcpy(at, value.data(), value.size());
    free_ += value.size();
    left_ -= value.size();
    return at;
}

// Entries keep their positions and stored hashes; being distinct, they need no comparing. The mask
// works only for a power of two.
void ColumnCountSink::Rehash(size_t slots) {
    slots_.assign(slots, 0);
    const size_t mask = slots - 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        size_t s = entries_[i].Hash & mask;
        while (slots_[s] != 0)
            s = (s + 1) & mask;
        slots_[s] = static_cast<uint32_t>(i + 1);
    }
}

std::vector<ColumnCountSink::ValueCount> ColumnCountSink::Ranked(size_t top) const {
    std::vector<uint32_t> order(entries_.size());
    // Ascending indices let the stable sort keep ties in order of first appearance.
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        return entries_[a].Count > entries_[b].Count;
    });
    order.resize(std::min(order.size(), top));
    std::vector<ValueCount> out;
    out.reserve(order.size());
    for (uint32_t i : order) {
        const Entry& e = entries_[i];
        out.push_back({std::string_view(e.Key, e.Length), e.Count});
    }
    return out;
}

SinkAnswer NewValuesSink::Lines(const LineBatch& batch) {
    for (size_t i = 0; i < batch.Count; ++i) {
        std::string_view line = batch.Line(i);
        line.remove_suffix(1);  // the LF
        // "SECONDS<TAB>VALUE"; a line without a time starts with the tab.
        const size_t tab = line.find('\t');
        if (tab == 0 || tab == std::string_view::npos) continue;
        CivilSeconds time = 0;
        const auto [end, ec] = std::from_chars(line.data(), line.data() + tab, time);
        // The number must fill the whole field: "12x" before the tab stops at x and the line is
        // skipped.
        if (ec != std::errc() || end != line.data() + tab) continue;
        Add(line.substr(tab + 1), time);
    }
    return true;
}

void NewValuesSink::Add(std::string_view value, CivilSeconds time) {
    const uint32_t place = values_.Place(value);
    // A new value gets the next index, so both arrays grow together.
    if (place == first_.size()) {
        first_.push_back(time);
        sinceCounts_.push_back(0);
    } else if (time < first_[place]) {
        first_[place] = time;  // lines need not come in time order
    }
    // With since_ at 100, times 120 then 90 count one line here, yet the first time drops to 90
    // and the value isn't new.
    if (time >= since_) {
        ++sinceCounts_[place];
        ++linesSince_;
    }
}

size_t NewValuesSink::New() const {
    return static_cast<size_t>(
        std::count_if(first_.begin(), first_.end(), [&](CivilSeconds t) { return t >= since_; }));
}

std::vector<NewValuesSink::NewValue> NewValuesSink::Ranked(size_t top) const {
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < first_.size(); ++i)
        if (first_[i] >= since_) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        if (sinceCounts_[a] != sinceCounts_[b]) return sinceCounts_[a] > sinceCounts_[b];
        return first_[a] < first_[b];
    });
    order.resize(std::min(order.size(), top));
    std::vector<NewValue> out;
    out.reserve(order.size());
    for (uint32_t i : order)
        out.push_back({values_.ValueAt(i), first_[i], sinceCounts_[i]});
    return out;
}

}  // namespace tallyrook
