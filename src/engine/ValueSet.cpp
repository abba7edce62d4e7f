#include "engine/ValueSet.h"

#include <cstring>
#include <functional>

namespace tallyrook {

size_t ValueSet::Find(std::string_view value, uint64_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
        const uint32_t slot = slots_[s];
        if (slot == 0) return s;
        const Entry& e = entries_[slot - 1];
        if (e.Hash == hash && e.Length == value.size() &&
            (value.empty() || std::memcmp(bytes_.data() + e.Offset, value.data(), e.Length) == 0))
            return s;
    }
}

void ValueSet::Add(std::string_view value) {
    // At most half full, so that a lookup of a value not there ends soon.
    if ((entries_.size() + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 64 : slots_.size() * 2);
    const uint64_t hash = std::hash<std::string_view>{}(value);
    const size_t s = Find(value, hash);
    if (slots_[s] != 0) return;
    entries_.push_back({hash, static_cast<uint32_t>(value.size()), bytes_.size()});
    bytes_.append(value);
    slots_[s] = static_cast<uint32_t>(entries_.size());
}

bool ValueSet::Contains(std::string_view value) const {
    if (entries_.empty()) return false;
    return slots_[Find(value, std::hash<std::string_view>{}(value))] != 0;
}

void ValueSet::Rehash(size_t slots) {
    slots_.assign(slots, 0);
    const size_t mask = slots - 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        size_t s = entries_[i].Hash & mask;
        while (slots_[s] != 0)
            s = (s + 1) & mask;
        slots_[s] = static_cast<uint32_t>(i + 1);
    }
}

}  // namespace tallyrook
