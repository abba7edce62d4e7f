/*
 * Appends the bytes of each new value to one buffer and files its entry number in a hash table
 * that doubles as it fills.
 */
#include "engine/ValueSet.h"

#include <algorithm>

namespace tallyrook {

void ValueSet::Add(std::string_view value) {
    // At most half full, so that a lookup of a value not there ends soon.
    if ((entries_.size() + 1) * 2 > slots_.size()) Rehash(std::max<size_t>(64, slots_.size() * 2));
    const uint64_t hash = Hash(value);
    // Looked up only after any Rehash, which moves the slots: a 33rd value makes 66 > 64, so the
    // table grows to 128 first.
    const size_t s = Find(value, hash);
    if (slots_[s] != 0) return;
    entries_.push_back({static_cast<uint32_t>(value.size()), bytes_.size()});
    bytes_.append(value);
    slots_[s] = (hash >> 32 << 32) | entries_.size();
    lengths_ |= uint64_t{1} << LengthBit(value.size());
}

void ValueSet::Rehash(size_t slots) {
    std::vector<uint64_t> old(slots, 0);
    old.swap(slots_);
    const size_t mask = slots - 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const uint64_t hash = Hash(Value(i));
        size_t s = hash & mask;
        while (slots_[s] != 0)
            s = (s + 1) & mask;
        slots_[s] = (hash >> 32 << 32) | (i + 1);
    }
}

}  // namespace tallyrook
